# The editor support: the VS Code extension's TextMate grammar on its
# fixture (vscode-tmgrammar-test, which the test set-up installs with npm),
# the extension's files well-formed, Vim headless (the filetype, the syntax
# groups, :make through the compiler file into the quickfix list, the
# language server's plugin file with vim-lsp, and with Debian's ALE against
# the real server), Neovim headless (its LSP client with the server) and
# Emacs in batch (the mode compiled, its faces, its error regexp, eglot with
# the server).
source "$(dirname "$0")/lib.sh"
cd "$WORK" || exit 1
EDITORS="$SRC/editors"

tool="$SRC/tests/editors/node_modules/.bin/vscode-tmgrammar-test"
if [ ! -x "$tool" ]; then
  fail "vscode-tmgrammar-test is not installed in tests/editors (tools/install-deps.sh test installs it with npm): the TextMate grammar is not checked"
else
  check "the TextMate grammar on its fixture" \
    "$tool" -g "$EDITORS/vscode/syntaxes/mus.tmLanguage.json" "$SRC/tests/editors/grammar.test.mus"
fi
if ! command -v node >/dev/null; then
  fail "node is missing: the extension's files are not checked"
else
  check "extension.js parses" node --check "$EDITORS/vscode/extension.js"
  check "package.json, the language configuration and the grammar agree" node -e '
    const fs = require("fs");
    const p = JSON.parse(fs.readFileSync(process.argv[1] + "/package.json"));
    JSON.parse(fs.readFileSync(process.argv[1] + "/language-configuration.json"));
    const g = JSON.parse(fs.readFileSync(process.argv[1] + "/syntaxes/mus.tmLanguage.json"));
    if (p.contributes.grammars[0].scopeName !== g.scopeName) process.exit(3);
    if (p.main !== "./extension.js") process.exit(4);' "$EDITORS/vscode"
fi

mkdir songs
printf '; a tune\nSPEED fats\nREPAET 1\n:TOP\n  4C+ 4\nJMP :TOP\nmov X3 7\nENDPLW\n' >songs/tune.mus
printf '4C 4\nJMP :NOWHERE\n' >songs/bad.mus
vimrun() {
  PATH="$(dirname "$DEZAZUR"):$PATH" vim -es -N -u NONE -i NONE --cmd "set rtp^=$EDITORS/vim" \
    -c 'filetype plugin on' -c 'syntax on' "$@" </dev/null >/dev/null 2>&1
}

cat >syntax.vim <<'VIM'
let out = [&filetype]
for [l, c] in [[1, 1], [2, 1], [2, 7], [4, 1], [5, 3], [5, 7], [6, 5], [7, 1], [7, 5], [7, 8]]
  call add(out, l . ':' . c . ' ' . synIDattr(synID(l, c, 1), 'name'))
endfor
call writefile(out, 'syntax.out')
qa!
VIM
vimrun -c 'e songs/tune.mus' -S syntax.vim
expect_eq "Vim: the filetype and the syntax groups" "mus
1:1 musComment
2:1 musStatement
2:7 musOperands
4:1 musLabel
5:3 musNote
5:7 musNumber
6:5 musLabelName
7:1 musStatement
7:5 musRegister
7:8 musNumber" "$(cat syntax.out 2>&1)"

cat >make.vim <<'VIM'
silent make
call writefile(map(filter(getqflist(), 'v:val.valid'),
      \ {_, e -> bufname(e.bufnr) . ':' . e.lnum . ':' . e.col . ':' . e.type . ': ' . e.text}),
      \ 'qf.out')
qa!
VIM
vimrun -c 'e songs/tune.mus' -S make.vim
expect_eq "Vim: :make fills the quickfix list with the warnings" "songs/tune.mus:2:7:w: unknown speed 'FATS': NORMAL used
songs/tune.mus:3:1:w: unknown statement 'REPAET': line skipped
songs/tune.mus:7:1:w: code after JMP is never played: no jump reaches it" "$(cat qf.out 2>&1)"
rm -f qf.out
vimrun -c 'e songs/bad.mus' -S make.vim
expect_eq "Vim: :make gives the error at its word" "songs/bad.mus:2:5:e: label ':NOWHERE' is not defined" "$(cat qf.out 2>&1)"
expect_eq "Vim: :make wrote the .PLW of the tune that compiled" "yes" "$([ -f songs/tune.plw ] && echo yes)"

# Emacs: the mode compiles without a warning, takes *.mus, highlights, and
# its error regexp reads the batch modes' diagnostics.
if ! command -v emacs >/dev/null; then
  fail "emacs is missing (tools/install-deps.sh test installs emacs-nox): the Emacs mode is not checked"
else
  cp "$EDITORS/emacs/dezazur-mode.el" .
  check "Emacs: the mode byte-compiles without a warning" \
    emacs --batch -Q --eval '(setq byte-compile-error-on-warn t)' -f batch-byte-compile dezazur-mode.el
  cat >check.el <<'ELISP'
(require 'dezazur-mode)
(let ((out (list (format "%s" (assoc-default "songs/TUNE.MUS" auto-mode-alist #'string-match)))))
  (with-temp-buffer
    (insert-file-contents "songs/tune.mus")
    (goto-char (point-max))
    (insert "SPEED slow\n")
    (dezazur-mode)
    (font-lock-ensure)
    (dolist (at '((1 . 0) (2 . 0) (2 . 6) (4 . 0) (5 . 2) (5 . 6) (6 . 4) (7 . 4) (9 . 6)))
      (goto-char (point-min))
      (forward-line (1- (car at)))
      (forward-char (cdr at))
      (push (format "%d:%d %s" (car at) (cdr at) (get-text-property (point) 'face)) out)))
  (let ((re (cadr (assq 'dezazur compilation-error-regexp-alist-alist))))
    (dolist (line '("songs/tune.mus:2:7: warning: unknown speed 'FATS': NORMAL used"
                    "songs/bad.mus:2:5: error: label ':NOWHERE' is not defined"
                    "songs/tune.mus:9:1: note: label ':INTRO' is never jumped to"
                    "- Opening SONGS/TUNE.MUS"))
      (push (if (string-match re line)
                (format "%s %s %s %s" (match-string 1 line) (match-string 2 line)
                        (match-string 3 line)
                        (cond ((match-string 4 line) "warning") ((match-string 5 line) "info")
                              (t "error")))
              "no match")
            out)))
  (with-temp-file "emacs.out" (insert (mapconcat #'identity (nreverse out) "\n"))))
ELISP
  emacs --batch -Q -L . -l check.el >/dev/null 2>&1
  expect_eq "Emacs: the mode, its faces and its error regexp" "dezazur-mode
1:0 font-lock-comment-delimiter-face
2:0 font-lock-keyword-face
2:6 nil
4:0 font-lock-function-name-face
5:2 font-lock-constant-face
5:6 font-lock-builtin-face
6:4 font-lock-function-name-face
7:4 font-lock-variable-name-face
9:6 font-lock-type-face
songs/tune.mus 2 7 warning
songs/bad.mus 2 5 error
songs/tune.mus 9 1 info
no match" "$(cat emacs.out 2>&1)"
fi

# The vim-lsp side of the plugin file, against a stand-in for vim-lsp's few
# functions it calls: it registers the server, places the playing line's
# sign from dezazur/playing and takes it away on null, and sends the play
# command with the cursor's line (0-based).
mkdir -p fake/autoload/lsp
cat >fake/autoload/lsp.vim <<'VIM'
function! lsp#register_server(info) abort
  let g:registered = a:info
endfunction
function! lsp#register_notifications(name, callback) abort
  let g:Notify = a:callback
endfunction
function! lsp#send_request(server, request) abort
  let g:sent = [a:server, a:request]
endfunction
VIM
cat >fake/autoload/lsp/utils.vim <<'VIM'
function! lsp#utils#uri_to_path(uri) abort
  return substitute(a:uri, '^file://', '', '')
endfunction
function! lsp#utils#get_buffer_uri(...) abort
  return 'file://' . expand('%:p')
endfunction
VIM
cat >lsp.vim <<'VIM'
let out = []
doautocmd User lsp_setup
call add(out, g:registered.name . ' ' . join(g:registered.cmd({}), ' ') . ' ' . join(g:registered.allowlist))
let uri = 'file://' . expand('%:p')
call g:Notify('dezazur', {'response': {'method': 'dezazur/playing', 'params': {'uri': uri, 'line': 4}}})
call add(out, 'sign at ' . join(map(sign_getplaced('%', {'group': 'dezazur'})[0].signs, 'v:val.lnum')))
call g:Notify('dezazur', {'response': {'method': 'dezazur/playing', 'params': {'uri': uri, 'line': v:null}}})
call add(out, 'signs left ' . len(sign_getplaced('%', {'group': 'dezazur'})[0].signs))
call cursor(3, 1)
DezazurPlay
call add(out, g:sent[0] . ' ' . json_encode(g:sent[1].params) ==# 'dezazur ' . json_encode({'command': 'dezazur.play', 'arguments': [uri, 2]}))
DezazurStop
call add(out, g:sent[1].params.command)
call writefile(out, 'lsp.out')
qa!
VIM
vimrun --cmd "set rtp^=$WORK/fake" -c 'runtime plugin/dezazur_lsp.vim' -c 'e songs/tune.mus' -S lsp.vim
expect_eq "Vim: the language server's plugin file with vim-lsp" "dezazur dezazur --lsp mus
sign at 5
signs left 0
1
dezazur.stop" "$(cat lsp.out 2>&1)"

# The editors' LSP clients against the real server: the diagnostics, the
# playing line marked from the cursor's line on :DezazurPlay (the tune loops
# on line 5 for ever), and unmarked on :DezazurStop. No sound device here:
# the server plays silently.
export SDL_AUDIODRIVER=dummy
export PATH="$(dirname "$DEZAZUR"):$PATH"

# Vim with ALE (Debian's vim-ale, an optional package of Vim's).
if [ ! -d /usr/share/vim-ale ]; then
  fail "vim-ale is missing (tools/install-deps.sh test installs it): Vim with ALE is not checked"
else
  cat >ale.vim <<'VIM'
function! WaitFor(condition) abort
  for i in range(1500)
    if eval(a:condition) | return | endif
    sleep 20m
  endfor
endfunction
let out = []
call WaitFor('len(getloclist(0)) >= 3')
call add(out, join(map(getloclist(0), {_, e -> e.lnum . ':' . e.col . ':' . e.type})))
call cursor(3, 1)
DezazurPlay
call WaitFor("len(sign_getplaced('%', {'group': 'dezazur'})[0].signs) > 0")
call add(out, 'sign at ' . join(map(sign_getplaced('%', {'group': 'dezazur'})[0].signs, 'v:val.lnum')))
DezazurStop
call WaitFor("empty(sign_getplaced('%', {'group': 'dezazur'})[0].signs)")
call add(out, 'signs left ' . len(sign_getplaced('%', {'group': 'dezazur'})[0].signs))
call writefile(out, 'ale.out')
qa!
VIM
  timeout 60 vim -es -N -u NONE -i NONE --cmd "set rtp^=$EDITORS/vim" -c 'packadd ale' \
    -c 'runtime plugin/dezazur_lsp.vim' -c 'filetype plugin on' -c 'e songs/tune.mus' -S ale.vim \
    </dev/null >/dev/null 2>&1
  expect_eq "Vim with ALE: its linter's diagnostics, :DezazurPlay and :DezazurStop" "2:7:W 3:1:W 7:1:W
sign at 5
signs left 0" "$(cat ale.out 2>&1)"
fi

# Neovim (Debian 12's is 0.7, without vim.lsp.start and vim.fs).
if ! command -v nvim >/dev/null; then
  fail "nvim is missing (tools/install-deps.sh test installs neovim): the Neovim plugin is not checked"
else
  cat >nvim.lua <<'LUA'
local out = {}
local ns = vim.api.nvim_create_namespace('dezazur_playing')
local function marks() return vim.api.nvim_buf_get_extmarks(0, ns, 0, -1, {}) end
vim.wait(30000, function() return #vim.diagnostic.get(0) >= 3 end, 20)
local seen = {}
for _, d in ipairs(vim.diagnostic.get(0)) do
  table.insert(seen, (d.lnum + 1) .. ':' .. (d.col + 1) .. ':' .. d.severity)
end
table.sort(seen)
table.insert(out, table.concat(seen, ' '))
vim.api.nvim_win_set_cursor(0, { 3, 0 })
vim.cmd('DezazurPlay')
vim.wait(30000, function() return #marks() > 0 end, 20)
table.insert(out, 'playing at ' .. (marks()[1] and marks()[1][2] + 1 or 'none'))
vim.cmd('DezazurStop')
vim.wait(30000, function() return #marks() == 0 end, 20)
table.insert(out, 'marks left ' .. #marks())
vim.fn.writefile(out, 'nvim.out')
vim.cmd('qa!')
LUA
  timeout 60 nvim --headless -u NONE -i NONE --cmd "set rtp^=$EDITORS/vim" -c 'filetype plugin on' \
    -c 'lua require("dezazur").setup()' -c 'e songs/tune.mus' -c 'luafile nvim.lua' \
    </dev/null >/dev/null 2>&1
  expect_eq "Neovim $(nvim --version | head -n 1 | cut -d' ' -f2): setup(), the diagnostics, :DezazurPlay and :DezazurStop" \
    "2:7:2 3:1:2 7:1:2
playing at 5
marks left 0" "$(cat nvim.out 2>&1)"
fi

# Emacs with eglot (built into Emacs 29; Debian 12's Emacs 28 takes it from
# elpa-eglot, which Debian's start-up files load: no -Q here).
if command -v emacs >/dev/null; then
  cat >eglot-check.el <<'ELISP'
(defvar out-file (expand-file-name "eglot.out"))
(defun wait-for (predicate)
  ;; Up to 30 s of the clock, not a count of wake-ups: the server's messages
  ;; wake Emacs often, and a loaded machine is slow to answer.
  (let ((deadline (+ (float-time) 30)))
    (while (and (not (funcall predicate)) (< (float-time) deadline))
      (accept-process-output nil 0.02))))
(let ((out '()))
  (if (not (require 'eglot nil t))
      (push "no eglot" out)
    (require 'dezazur-mode)
    (find-file "songs/tune.mus")
    (apply #'eglot--connect (eglot--guess-contact))
    (wait-for (lambda () (>= (length (flymake-diagnostics)) 3)))
    (push (mapconcat (lambda (d) (format "%d:%s" (line-number-at-pos (flymake-diagnostic-beg d))
                                         (flymake-diagnostic-type d)))
                     (sort (flymake-diagnostics)
                           (lambda (a b) (< (flymake-diagnostic-beg a) (flymake-diagnostic-beg b))))
                     " ")
          out)
    (goto-char (point-min))
    (forward-line 2)
    (dezazur-play)
    (wait-for (lambda () dezazur--playing-overlay))
    (push (format "playing at %s" (and dezazur--playing-overlay
                                       (line-number-at-pos (overlay-start dezazur--playing-overlay))))
          out)
    ;; Without a playing line, what Emacs and the server said, for the diff.
    (unless dezazur--playing-overlay
      (push (with-current-buffer "*Messages*" (buffer-string)) out)
      (dolist (b (buffer-list))
        (when (string-match-p "events" (buffer-name b))
          (push (with-current-buffer b
                  (buffer-substring (max (point-min) (- (point-max) 4000)) (point-max)))
                out))))
    (dezazur-stop)
    (wait-for (lambda () (not dezazur--playing-overlay)))
    (push (format "overlay left %s" (and dezazur--playing-overlay t)) out))
  (with-temp-file out-file (insert (mapconcat #'identity (nreverse out) "\n"))))
(kill-emacs 0)
ELISP
  timeout 60 emacs --batch -L . -l eglot-check.el >/dev/null 2>&1
  expect_eq "Emacs $(emacs --batch --eval '(princ emacs-version)') with eglot (elpa-eglot on Emacs 28): the diagnostics, dezazur-play, dezazur-stop" \
    "2:eglot-warning 3:eglot-warning 7:eglot-warning
playing at 5
overlay left nil" "$(cat eglot.out 2>&1)"
fi
finish
