;;; dezazur-mode.el --- Major mode for DEZAZUR music lists (.MUS) -*- lexical-binding: t -*-

;; Keywords: languages

;;; Commentary:

;; A line's first word decides what it is: a comment (";" as the first
;; character that is no blank), a label (":NAME"), a pause (any word that
;; begins with P), a statement keyword, or a note (octave 1..6, letter
;; CDEFGHAB, "+" for a semitone up).  Case does not matter.
;;
;; The mode gives font-lock, `compile' (M-x compile runs `dezazur --compile'
;; on the file, and its diagnostics are found by `next-error'), and the
;; language server `dezazur --lsp' for eglot, with the commands
;; `dezazur-play' (from the line at point) and `dezazur-stop'; the line that
;; plays is highlighted.
;;
;; Install:
;;   (add-to-list 'load-path "/usr/local/share/dezazur/editors/emacs")
;;   (require 'dezazur-mode)
;;   (add-hook 'dezazur-mode-hook #'eglot-ensure)   ; for the language server

;;; Code:

(require 'cl-lib)
(require 'compile)

(defgroup dezazur nil
  "DEZAZUR music lists."
  :group 'languages)

(defcustom dezazur-program "dezazur"
  "The dezazur program."
  :type 'string)

(defconst dezazur-font-lock-keywords
  `(("^[ \t]*\\(;.*\\)$" 1 font-lock-comment-face)
    ("^[ \t]*\\(:[^ \t\n]+\\)" 1 font-lock-function-name-face)
    (,(concat "^[ \t]*\\(" (regexp-opt '("ENDPLW" "REPEAT" "ENDREP" "JMP" "SPEED" "MOV"
                                         "INC" "DEC" "JZ" "JNZ")
                                       'words)
              "\\)")
     1 font-lock-keyword-face)
    ("^[ \t]*\\([pP][^ \t\n]*\\)" 1 font-lock-keyword-face)
    ("^[ \t]*\\([1-6][CDEFGHABcdefghab]\\+?[^ \t\n]*\\)" 1 font-lock-constant-face)
    (,(regexp-opt '("HYPERFAST" "FAST" "NORMAL" "SLOW" "SLOWEST" "HYPERSLOW") 'words)
     . font-lock-type-face)
    ("\\<[xX][0-9]+\\>" . font-lock-variable-name-face)
    ("[ \t]\\(:[^ \t\n]+\\)" 1 font-lock-function-name-face)
    ("\\<\\([0-9]+\\|\\$[0-9A-Fa-f]+\\)\\>" 1 font-lock-builtin-face))
  "Highlighting of DEZAZUR music lists.")

(defvar dezazur-mode-syntax-table
  (let ((table (make-syntax-table)))
    (modify-syntax-entry ?\; "<" table)
    (modify-syntax-entry ?\n ">" table)
    (modify-syntax-entry ?: "_" table)
    (modify-syntax-entry ?+ "_" table)
    table)
  "Syntax table of `dezazur-mode'.")

;; The batch modes' diagnostics: FILE:LINE:COLUMN: error|warning|note: TEXT.
(add-to-list 'compilation-error-regexp-alist-alist
             '(dezazur
               "^\\([^:\n]+\\):\\([0-9]+\\):\\(?:\\([0-9]+\\):\\)? \\(?:error\\|\\(warning\\)\\|\\(note\\)\\): "
               1 2 3 (4 . 5)))
(add-to-list 'compilation-error-regexp-alist 'dezazur)

;;;###autoload
(define-derived-mode dezazur-mode prog-mode "DEZAZUR"
  "Major mode for DEZAZUR music lists."
  (setq-local font-lock-defaults '(dezazur-font-lock-keywords nil t))
  (setq-local comment-start "; ")
  (setq-local comment-start-skip ";+[ \t]*")
  (setq-local compile-command
              (concat dezazur-program " --compile "
                      (shell-quote-argument (or buffer-file-name "")))))

;;;###autoload
(add-to-list 'auto-mode-alist '("\\.[mM][uU][sS]\\'" . dezazur-mode))

;;; The language server through eglot.

(defun dezazur--uri-to-path (uri)
  "The file of URI, by eglot's function of this Emacs."
  (if (fboundp 'eglot-uri-to-path) (eglot-uri-to-path uri) (eglot--uri-to-path uri)))

(defun dezazur--path-to-uri (path)
  "The URI of PATH, by eglot's function of this Emacs."
  (if (fboundp 'eglot-path-to-uri) (eglot-path-to-uri path) (eglot--path-to-uri path)))

(defvar dezazur--playing-overlay nil
  "The overlay on the line that plays.")

(defvar eglot-server-programs)

(with-eval-after-load 'eglot
  (add-to-list 'eglot-server-programs
               `(dezazur-mode . (,dezazur-program "--lsp")))
  (cl-defmethod eglot-handle-notification
    (_server (_method (eql dezazur/playing)) &key uri line &allow-other-keys)
    "Highlight the line that plays (LINE is 0-based; nil: playing stopped)."
    (when dezazur--playing-overlay
      (delete-overlay dezazur--playing-overlay)
      (setq dezazur--playing-overlay nil))
    (let ((buffer (find-buffer-visiting (dezazur--uri-to-path uri))))
      (when (and buffer (integerp line))
        (with-current-buffer buffer
          (save-excursion
            (goto-char (point-min))
            (forward-line line)
            (setq dezazur--playing-overlay
                  (make-overlay (line-beginning-position) (1+ (line-end-position))))
            (overlay-put dezazur--playing-overlay 'face 'highlight)))))))

(declare-function eglot-execute-command "eglot")
(declare-function eglot--current-server-or-lose "eglot")
(declare-function eglot-path-to-uri "eglot")
(declare-function eglot-uri-to-path "eglot")
(declare-function eglot--path-to-uri "eglot")
(declare-function eglot--uri-to-path "eglot")

(declare-function jsonrpc--process "jsonrpc")
(declare-function jsonrpc--process-filter "jsonrpc")

(defun dezazur-play ()
  "Play the tune from the line at point."
  (interactive)
  (let ((server (eglot--current-server-or-lose)))
    (eglot-execute-command server "dezazur.play"
                           (vector (dezazur--path-to-uri buffer-file-name)
                                   (1- (line-number-at-pos))))
    ;; The server tells the first playing line right behind its answer.
    ;; Emacs 28's jsonrpc leaves what came behind an answer it waited for in
    ;; the process buffer until more output arrives, and a tune that stays on
    ;; one line sends no more: read it now.
    (when (fboundp 'jsonrpc--process-filter)
      (let ((proc (jsonrpc--process server)))
        (when (process-live-p proc) (jsonrpc--process-filter proc ""))))))

(defun dezazur-stop ()
  "Stop playing."
  (interactive)
  (eglot-execute-command (eglot--current-server-or-lose) "dezazur.stop" []))

(define-key dezazur-mode-map (kbd "C-c C-p") #'dezazur-play)
(define-key dezazur-mode-map (kbd "C-c C-s") #'dezazur-stop)

(provide 'dezazur-mode)
;;; dezazur-mode.el ends here
