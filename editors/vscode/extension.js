// Starts scenario-tool's language server (`scenario-tool lsp`, JSON-RPC over
// its standard input and output) for route and train sources, and starts it
// anew when the path of the tool is changed in the settings.
'use strict';

const vscode = require('vscode');
const { LanguageClient, TransportKind } = require('vscode-languageclient/node');

const LANGUAGES = ['scenario-route', 'scenario-train'];

let client;

function toolPath() {
  const configured = vscode.workspace.getConfiguration('scenario').get('toolPath');
  return typeof configured === 'string' && configured.trim() !== '' ? configured.trim() : 'scenario-tool';
}

function newClient() {
  const executable = { command: toolPath(), args: ['lsp'], transport: TransportKind.stdio };
  const serverOptions = { run: executable, debug: executable };
  const clientOptions = {
    documentSelector: LANGUAGES.map((language) => ({ language })),
  };
  // The id names the trace setting: scenario.trace.server.
  return new LanguageClient('scenario', 'Scenario language server', serverOptions, clientOptions);
}

async function start() {
  client = newClient();
  try {
    await client.start();
  } catch (error) {
    const message = error instanceof Error ? error.message : String(error);
    vscode.window.showErrorMessage(
      `Scenario: could not start "${toolPath()} lsp" (${message}). Set scenario.toolPath to the scenario-tool program.`,
    );
  }
}

async function stop() {
  if (!client) return;
  const running = client;
  client = undefined;
  try {
    await running.stop();
  } catch {
    // A server that never started has nothing to stop.
  }
}

async function activate(context) {
  context.subscriptions.push(
    vscode.workspace.onDidChangeConfiguration(async (event) => {
      if (!event.affectsConfiguration('scenario.toolPath')) return;
      await stop();
      await start();
    }),
  );
  await start();
}

function deactivate() {
  return stop();
}

module.exports = { activate, deactivate };
