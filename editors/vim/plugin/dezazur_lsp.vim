" The DEZAZUR language server (dezazur --lsp) for Vim's LSP clients: with
" vim-lsp installed, it is registered for the filetype mus; with ALE, its
" linter is ale_linters/mus/dezazur.vim; with another client, see
" editors/vim/README.md. :DezazurPlay plays the tune from the cursor's line,
" :DezazurStop stops it, through vim-lsp where it registered the server,
" else through ALE; the line that plays is marked with the sign
" "DezazurPlaying".
if exists('g:loaded_dezazur_lsp') || has('nvim')
  finish
endif
let g:loaded_dezazur_lsp = 1

let s:command = get(g:, 'dezazur_command', 'dezazur')

sign define DezazurPlaying text=> texthl=Search linehl=CursorLine

let s:vim_lsp = 0  " vim-lsp registered the server

" The notification dezazur/playing ({uri, line}, line null once it stops).
function! s:MarkPlaying(params, path) abort
  let l:params = a:params
  let l:buf = bufnr(a:path)
  call sign_unplace('dezazur')
  if l:buf > 0 && type(l:params.line) == v:t_number
    call sign_place(0, 'dezazur', 'DezazurPlaying', l:buf, {'lnum': l:params.line + 1})
  endif
endfunction

function! s:Playing(server, data) abort
  let l:message = get(a:data, 'response', {})
  if get(l:message, 'method', '') ==# 'dezazur/playing'
    call s:MarkPlaying(l:message.params, lsp#utils#uri_to_path(l:message.params.uri))
  endif
endfunction

function! s:AlePlaying(connection, message) abort
  if get(a:message, 'method', '') ==# 'dezazur/playing'
    call s:MarkPlaying(a:message.params, ale#util#ToResource(a:message.params.uri))
  endif
endfunction

" Sends the command once ALE's connection for the buffer is ready (started
" if it was not), and takes the server's notifications from then on.
function! s:AleSend(name, arguments, linter, details) abort
  let l:connection = a:details.connection_id
  call ale#lsp#RegisterCallback(l:connection, function('s:AlePlaying'))
  call ale#lsp#Send(l:connection, [0, 'workspace/executeCommand',
        \ {'command': a:name, 'arguments': a:arguments}])
endfunction

function! s:Command(name, arguments) abort
  if s:vim_lsp
    call lsp#send_request('dezazur', {
          \ 'method': 'workspace/executeCommand',
          \ 'params': {'command': a:name, 'arguments': a:arguments}})
  elseif exists('g:loaded_ale')
    let l:linters = filter(ale#linter#GetAll(['mus']), {_, l -> l.name ==# 'dezazur'})
    if empty(l:linters)
      echoerr 'dezazur: ALE has no linter dezazur for mus (editors/vim must be on runtimepath)'
      return
    endif
    call ale#lsp_linter#StartLSP(bufnr(''), l:linters[0],
          \ function('s:AleSend', [a:name, a:arguments]))
  else
    echoerr 'dezazur: no LSP client: install vim-lsp or ALE (Debian: vim-ale)'
  endif
endfunction

" The buffer's URI by the client that plays it.
function! s:Uri() abort
  return s:vim_lsp ? lsp#utils#get_buffer_uri() : ale#util#ToURI(expand('%:p'))
endfunction

function! s:Register() abort
  let s:vim_lsp = 1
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

command! DezazurPlay call s:Command('dezazur.play', [s:Uri(), line('.') - 1])
command! DezazurStop call s:Command('dezazur.stop', [])
