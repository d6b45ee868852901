" DEZAZUR music lists: *.mus (any case) are the filetype mus.
autocmd BufRead,BufNewFile *.mus,*.MUS setfiletype mus
