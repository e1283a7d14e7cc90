// The client: starts `gloam lsp` for the game sources open in the editor.
// Everything it shows comes from the server.
const vscode = require('vscode');
const { LanguageClient } = require('vscode-languageclient/node');

let client;

function activate() {
  const command = vscode.workspace.getConfiguration('gloam').get('server.path', 'gloam');
  client = new LanguageClient(
    'gloam',
    'Gloamdeep',
    { command, args: ['lsp', '--stdio'] },
    { documentSelector: [{ language: 'gloam' }] },
  );
  return client.start();
}

function deactivate() {
  return client ? client.stop() : undefined;
}

module.exports = { activate, deactivate };
