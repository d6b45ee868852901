" DEZAZUR music lists: comments begin with ";", :make compiles with dezazur.
if exists('b:did_ftplugin')
  finish
endif
let b:did_ftplugin = 1
setlocal commentstring=;\ %s
setlocal comments=:;
compiler dezazur
let b:undo_ftplugin = 'setlocal commentstring< comments< makeprg< errorformat<'
