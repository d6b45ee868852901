-- The DEZAZUR language server (dezazur --lsp) for Neovim's own LSP client
-- (Neovim 0.7 or later: on 0.7, Debian 12's, without vim.lsp.start and
-- vim.fs, the client is started with vim.lsp.start_client and attached).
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

-- The running dezazur clients (0.7's get_active_clients takes no filter).
local function dezazur_clients()
  local found = {}
  for _, client in ipairs((vim.lsp.get_clients or vim.lsp.get_active_clients)()) do
    if client.name == 'dezazur' then
      table.insert(found, client)
    end
  end
  return found
end

local function command(name, arguments)
  for _, client in ipairs(dezazur_clients()) do
    client.request('workspace/executeCommand', { command = name, arguments = arguments })
  end
end

-- Starts the server for the buffer, or attaches the buffer to the one that
-- runs for the same folder: vim.lsp.start where there is one (0.8 on).
local function start(config, buf)
  if vim.lsp.start then
    vim.lsp.start(config, { bufnr = buf })
    return
  end
  for _, client in ipairs(dezazur_clients()) do
    if client.config.root_dir == config.root_dir and not client.is_stopped() then
      vim.lsp.buf_attach_client(buf, client.id)
      return
    end
  end
  local id = vim.lsp.start_client(config)
  if id then
    vim.lsp.buf_attach_client(buf, id)
  end
end

function M.setup(opts)
  opts = opts or {}
  local cmd = opts.cmd or { 'dezazur', '--lsp' }
  if vim.filetype and vim.filetype.add then
    vim.filetype.add({ extension = { mus = 'mus', MUS = 'mus' } })
  end
  vim.api.nvim_create_autocmd('FileType', {
    pattern = 'mus',
    callback = function(args)
      start({
        name = 'dezazur',
        cmd = cmd,
        root_dir = vim.fn.fnamemodify(vim.api.nvim_buf_get_name(args.buf), ':p:h'),
        handlers = { ['dezazur/playing'] = on_playing },
      }, args.buf)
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
