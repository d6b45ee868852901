" The DEZAZUR language server (dezazur --lsp) as ALE's linter for the
" filetype mus: diagnostics as you type, hover, go to definition, references,
" completion and rename through ALE's LSP client; the file's folder is the
" project. :DezazurPlay and :DezazurStop (plugin/dezazur_lsp.vim) speak to
" the same server.
call ale#linter#Define('mus', {
      \ 'name': 'dezazur',
      \ 'lsp': 'stdio',
      \ 'executable': {buffer -> get(g:, 'dezazur_command', 'dezazur')},
      \ 'command': '%e --lsp',
      \ 'project_root': {buffer -> fnamemodify(bufname(buffer), ':p:h')},
      \ })
