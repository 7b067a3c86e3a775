// The client's wiring, with stand-ins for the editor's API and the language
// client library (neither runs outside the editor): which program it starts,
// with which arguments, over which channel, for which languages, and that a
// change of scenario.toolPath starts the server anew with the new program.
//
//   node --test test/extension.test.js
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const Module = require('node:module');
const path = require('node:path');

function loadExtension(settings) {
  const clients = [];
  const listeners = [];
  const errors = [];
  const vscode = {
    workspace: {
      getConfiguration: (section) => ({ get: (name) => settings[`${section}.${name}`] }),
      onDidChangeConfiguration: (listener) => {
        listeners.push(listener);
        return { dispose() {} };
      },
    },
    window: { showErrorMessage: (message) => errors.push(message) },
  };
  class LanguageClient {
    constructor(id, name, serverOptions, clientOptions) {
      Object.assign(this, { id, name, serverOptions, clientOptions, started: false, stopped: false });
      clients.push(this);
    }
    async start() {
      if (settings.failStart) throw new Error('spawn ENOENT');
      this.started = true;
    }
    async stop() {
      this.stopped = true;
    }
  }
  const languageClient = { LanguageClient, TransportKind: { stdio: 0, ipc: 1 } };

  const load = Module._load;
  Module._load = function (request, parent, isMain) {
    if (request === 'vscode') return vscode;
    if (request === 'vscode-languageclient/node') return languageClient;
    return load.call(this, request, parent, isMain);
  };
  const file = path.join(__dirname, '..', 'extension.js');
  delete require.cache[require.resolve(file)];
  try {
    return { extension: require(file), clients, listeners, errors };
  } finally {
    Module._load = load;
  }
}

const context = () => ({ subscriptions: [] });

test('starts "scenario-tool lsp" over stdio for both languages by default', async () => {
  const { extension, clients } = loadExtension({});
  await extension.activate(context());
  assert.equal(clients.length, 1);
  const [client] = clients;
  assert.equal(client.id, 'scenario', 'the id that names the trace setting scenario.trace.server');
  assert.ok(client.started);
  for (const mode of ['run', 'debug']) {
    assert.deepEqual(client.serverOptions[mode], { command: 'scenario-tool', args: ['lsp'], transport: 0 });
  }
  assert.deepEqual(client.clientOptions.documentSelector, [
    { language: 'scenario-route' },
    { language: 'scenario-train' },
  ]);
});

test('starts the program scenario.toolPath names; blank means the default', async () => {
  for (const [setting, command] of [
    ['/opt/scenario/bin/scenario-tool', '/opt/scenario/bin/scenario-tool'],
    ['  C:\\Programmi\\scenario-tool.exe ', 'C:\\Programmi\\scenario-tool.exe'],
    ['', 'scenario-tool'],
    ['   ', 'scenario-tool'],
  ]) {
    const { extension, clients } = loadExtension({ 'scenario.toolPath': setting });
    await extension.activate(context());
    assert.equal(clients[0].serverOptions.run.command, command, JSON.stringify(setting));
  }
});

test('a change of scenario.toolPath stops the server and starts the new program; other changes do not', async () => {
  const settings = { 'scenario.toolPath': 'first-tool' };
  const { extension, clients, listeners } = loadExtension(settings);
  const ctx = context();
  await extension.activate(ctx);
  assert.equal(listeners.length, 1);
  assert.equal(ctx.subscriptions.length, 1, 'the listener is disposed with the extension');

  await listeners[0]({ affectsConfiguration: (s) => s === 'editor.fontSize' });
  assert.equal(clients.length, 1);

  settings['scenario.toolPath'] = 'second-tool';
  await listeners[0]({ affectsConfiguration: (s) => s === 'scenario.toolPath' || s === 'scenario' });
  assert.equal(clients.length, 2);
  assert.ok(clients[0].stopped);
  assert.equal(clients[1].serverOptions.run.command, 'second-tool');
  assert.ok(clients[1].started);

  await extension.deactivate();
  assert.ok(clients[1].stopped);
});

test('a server that cannot start is reported, naming the program and the setting', async () => {
  const { extension, errors } = loadExtension({ 'scenario.toolPath': 'missing-tool', failStart: true });
  await extension.activate(context());
  assert.equal(errors.length, 1);
  assert.match(errors[0], /missing-tool lsp/);
  assert.match(errors[0], /scenario\.toolPath/);
});

// The stand-in above copies the library's names; the library itself only
// loads inside the editor, so its file is read instead.
test('the language client library has the names the client uses, as the stand-in has them', () => {
  const fs = require('node:fs');
  const file = require.resolve('vscode-languageclient/node');
  const text = fs.readFileSync(file, 'utf8');
  assert.match(text, /exports\.LanguageClient = LanguageClient;/);
  assert.match(text, /TransportKind\[TransportKind\["stdio"\] = 0\] = "stdio"/);
});
