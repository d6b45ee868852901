-- The DEZAZUR language server (dezazur --lsp) for Neovim's own LSP client
-- (Neovim 0.8 or later).
--
--   require('dezazur').setup()        -- in init.lua; then every *.mus buffer
--                                     -- starts (or joins) the server
--   :DezazurPlay   plays the tune from the cursor's line
--   :DezazurStop   stops it
-- The line that plays is highlighted (the notification dezazur/playing).
local M = {}

local namespace = vim.api.nvim_create_namespace('dezazur_playing')

local function on_playing(_, params)
  for _, buf in ipairs(vim.api.nvim_list_bufs()) do
    vim.api.nvim_buf_clear_namespace(buf, namespace, 0, -1)
  end
  if params.line == vim.NIL or params.line == nil then
    return
  end
  local buf = vim.uri_to_bufnr(params.uri)
  if vim.api.nvim_buf_is_loaded(buf) then
    vim.api.nvim_buf_set_extmark(buf, namespace, params.line, 0,
      { line_hl_group = 'Visual', sign_text = '>' })
  end
end

local function command(name, arguments)
  local clients = (vim.lsp.get_clients or vim.lsp.get_active_clients)({ name = 'dezazur' })
  for _, client in ipairs(clients) do
    client.request('workspace/executeCommand', { command = name, arguments = arguments })
  end
end

function M.setup(opts)
  opts = opts or {}
  local cmd = opts.cmd or { 'dezazur', '--lsp' }
  vim.filetype.add({ extension = { mus = 'mus', MUS = 'mus' } })
  vim.api.nvim_create_autocmd('FileType', {
    pattern = 'mus',
    callback = function(args)
      vim.lsp.start({
        name = 'dezazur',
        cmd = cmd,
        root_dir = vim.fs.dirname(vim.api.nvim_buf_get_name(args.buf)),
        handlers = { ['dezazur/playing'] = on_playing },
      })
    end,
  })
  vim.api.nvim_create_user_command('DezazurPlay', function()
    command('dezazur.play', { vim.uri_from_bufnr(0), vim.api.nvim_win_get_cursor(0)[1] - 1 })
  end, {})
  vim.api.nvim_create_user_command('DezazurStop', function()
    command('dezazur.stop', {})
  end, {})
end

return M
