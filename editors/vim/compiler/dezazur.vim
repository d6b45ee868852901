" Vim compiler file
" Compiler: dezazur --compile
"
" :make compiles the current file (its .PLW written beside it) and fills the
" quickfix list with the compile's diagnostics, which dezazur prints on
" standard error as FILE:LINE:COLUMN: error|warning|note: TEXT (FILE:LINE:
" or FILE: alone when there is no column or line). The compile log's own
" lines ("- Opening ...") are passed over.
if exists('current_compiler')
  finish
endif
let current_compiler = 'dezazur'

if exists(':CompilerSet') != 2
  command -nargs=* CompilerSet setlocal <args>
endif

CompilerSet makeprg=dezazur\ --compile\ %:S
CompilerSet errorformat=
      \%f:%l:%c:\ %trror:\ %m,
      \%f:%l:%c:\ %tarning:\ %m,
      \%f:%l:%c:\ %tote:\ %m,
      \%f:%l:\ %trror:\ %m,
      \%f:%l:\ %tarning:\ %m,
      \%f:%l:\ %tote:\ %m,
      \%f:\ %trror:\ %m,
      \%-G%.%#
