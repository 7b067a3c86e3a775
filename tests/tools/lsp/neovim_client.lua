-- A real editor as the language server's client: Neovim's own LSP client
-- (0.7 and later) attached to the open source. It waits for the server's
-- diagnostics, asks for a hover on HOVER_LINE, and writes both to
-- RESULT_FILE, one diagnostic a line ("D line:col:code:message") and the
-- hover's text ("H text"), then quits.
local tool = assert(os.getenv("SCENARIO_TOOL"), "SCENARIO_TOOL not set")
local result_file = assert(os.getenv("RESULT_FILE"), "RESULT_FILE not set")
local hover_line = tonumber(os.getenv("HOVER_LINE") or "0")

local lines = {}
local function finish()
  local f = assert(io.open(result_file, "w"))
  f:write(table.concat(lines, "\n"), "\n")
  f:close()
  vim.cmd("qa!")
end

local client_id = vim.lsp.start_client({
  name = "scenario",
  cmd = { tool, "lsp" },
  root_dir = vim.fn.expand("%:p:h"),
  on_exit = function(code) table.insert(lines, "X exit " .. tostring(code)) end,
})
if not client_id then
  table.insert(lines, "E the client did not start")
  finish()
end
vim.lsp.buf_attach_client(0, client_id)

local got = vim.wait(30000, function() return #vim.diagnostic.get(0) > 0 end, 50)
if not got then table.insert(lines, "E no diagnostic within 30 s") end
for _, d in ipairs(vim.diagnostic.get(0)) do
  local message = d.message:gsub("\n", " ")
  table.insert(lines, string.format("D %d:%d:%s:%s", d.lnum, d.col, tostring(d.code), message))
end

local params = { textDocument = { uri = vim.uri_from_bufnr(0) }, position = { line = hover_line, character = 2 } }
local answers = vim.lsp.buf_request_sync(0, "textDocument/hover", params, 10000) or {}
for _, answer in pairs(answers) do
  if answer.result and answer.result.contents then
    local value = answer.result.contents.value or ""
    table.insert(lines, "H " .. value:gsub("\n", " "))
  elseif answer.err then
    table.insert(lines, "E hover: " .. tostring(answer.err.message))
  end
end
vim.lsp.stop_client(client_id)
finish()
