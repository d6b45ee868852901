// The DEZAZUR extension: starts `dezazur --lsp` for .MUS documents (the
// server gives the diagnostics, hover, labels, completion and formatting),
// adds the commands to play from the cursor's line and to stop, and shows
// the line that plays (the server's dezazur/playing notification, the line
// 0-based, null when playing stopped).
'use strict';
const vscode = require('vscode');
const { LanguageClient } = require('vscode-languageclient/node');

let client;

function activate(context) {
  const command = vscode.workspace.getConfiguration('dezazur').get('path') || 'dezazur';
  const server = { command, args: ['--lsp'] };
  client = new LanguageClient(
    'dezazur',
    'DEZAZUR',
    { run: server, debug: server },
    { documentSelector: [{ language: 'mus' }] },
  );
  const playing = vscode.window.createTextEditorDecorationType({
    isWholeLine: true,
    backgroundColor: new vscode.ThemeColor('editor.findMatchHighlightBackground'),
    overviewRulerColor: new vscode.ThemeColor('editorOverviewRuler.findMatchForeground'),
    overviewRulerLane: vscode.OverviewRulerLane.Full,
  });
  const clear = () => {
    for (const editor of vscode.window.visibleTextEditors) editor.setDecorations(playing, []);
  };
  const execute = (name, args) =>
    client.sendRequest('workspace/executeCommand', { command: name, arguments: args }).then(
      undefined,
      (error) => vscode.window.showErrorMessage(`DEZAZUR: ${error.message}`),
    );
  context.subscriptions.push(
    playing,
    vscode.commands.registerCommand('dezazur.playFromCursor', () => {
      const editor = vscode.window.activeTextEditor;
      if (!editor || editor.document.languageId !== 'mus') return;
      execute('dezazur.play', [editor.document.uri.toString(), editor.selection.active.line]);
    }),
    vscode.commands.registerCommand('dezazur.stopPlaying', () => execute('dezazur.stop', [])),
  );
  client.start().then(() => {
    context.subscriptions.push(
      client.onNotification('dezazur/playing', ({ uri, line }) => {
        clear();
        if (line === null || line === undefined) return;
        for (const editor of vscode.window.visibleTextEditors) {
          if (editor.document.uri.toString() !== uri) continue;
          const range = new vscode.Range(line, 0, line, 0);
          editor.setDecorations(playing, [range]);
          editor.revealRange(range, vscode.TextEditorRevealType.InCenterIfOutsideViewport);
        }
      }),
    );
  });
}

function deactivate() {
  return client ? client.stop() : undefined;
}

module.exports = { activate, deactivate };
