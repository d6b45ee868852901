" The DEZAZUR language server (dezazur --lsp) for Vim's LSP clients: with
" vim-lsp installed, it is registered for the filetype mus; with another
" client, see editors/vim/README.md. :DezazurPlay plays the tune from the
" cursor's line, :DezazurStop stops it; the line that plays is marked with
" the sign "DezazurPlaying".
if exists('g:loaded_dezazur_lsp') || has('nvim')
  finish
endif
let g:loaded_dezazur_lsp = 1

let s:command = get(g:, 'dezazur_command', 'dezazur')

sign define DezazurPlaying text=> texthl=Search linehl=CursorLine

function! s:Playing(server, data) abort
  let l:message = get(a:data, 'response', {})
  if get(l:message, 'method', '') !=# 'dezazur/playing'
    return
  endif
  let l:params = l:message.params
  let l:buf = bufnr(lsp#utils#uri_to_path(l:params.uri))
  call sign_unplace('dezazur')
  if l:buf > 0 && type(l:params.line) == v:t_number
    call sign_place(0, 'dezazur', 'DezazurPlaying', l:buf, {'lnum': l:params.line + 1})
  endif
endfunction

function! s:Command(name, arguments) abort
  call lsp#send_request('dezazur', {
        \ 'method': 'workspace/executeCommand',
        \ 'params': {'command': a:name, 'arguments': a:arguments}})
endfunction

function! s:Register() abort
  call lsp#register_server({
        \ 'name': 'dezazur',
        \ 'cmd': {server_info -> [s:command, '--lsp']},
        \ 'allowlist': ['mus'],
        \ })
  call lsp#register_notifications('dezazur', function('s:Playing'))
endfunction

augroup dezazur_lsp
  autocmd!
  autocmd User lsp_setup call s:Register()
augroup END

command! DezazurPlay call s:Command('dezazur.play',
      \ [lsp#utils#get_buffer_uri(), line('.') - 1])
command! DezazurStop call s:Command('dezazur.stop', [])
