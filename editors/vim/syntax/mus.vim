" Vim syntax file
" Language: DEZAZUR music list (.MUS)
"
" A line's first word decides what it is: a comment (";" as the first
" character that is no blank), a label (":NAME"), a pause (any word that
" begins with P), a statement keyword, or a note (octave 1..6, letter
" CDEFGHAB, "+" for a semitone up). Case does not matter.
if exists('b:current_syntax')
  finish
endif
syntax case ignore

syntax match musComment /^\s*;.*$/
syntax match musNumber /\<\d\+\>\|\$\x\+\>/ contained
syntax match musRegister /\<x\d\+\>/ contained
syntax match musLabelName /:\S\+/ contained
syntax keyword musSpeed HYPERFAST FAST NORMAL SLOW SLOWEST HYPERSLOW contained

syntax match musLabel /^\s*:\S\+/
syntax match musNote /^\s*[1-6][cdefghab]+\=\S*/ nextgroup=musOperands skipwhite
syntax match musPause /^\s*p\S*/ nextgroup=musOperands skipwhite
syntax match musStatement /^\s*\(endplw\|repeat\|endrep\|jmp\|speed\|mov\|inc\|dec\|jz\|jnz\)\>/
      \ nextgroup=musOperands skipwhite
syntax match musOperands /.*$/ contained contains=musNumber,musRegister,musLabelName,musSpeed

highlight default link musComment Comment
highlight default link musLabel Label
highlight default link musLabelName Identifier
highlight default link musStatement Statement
highlight default link musPause Statement
highlight default link musNote Constant
highlight default link musNumber Number
highlight default link musRegister Identifier
highlight default link musSpeed Type

let b:current_syntax = 'mus'
