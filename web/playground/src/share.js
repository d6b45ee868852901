// A tune in a link: the fragment "#v1." then the text's UTF-8 bytes,
// deflated (raw, RFC 1951) and in base64url. The version comes first so
// that a later form can be told apart and the old links keep opening.
const kVersion = "v1";

function base64url(bytes) {
  let s = "";
  for (let i = 0; i < bytes.length; i += 0x8000) {
    s += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  }
  return btoa(s).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
}

function unbase64url(text) {
  const s = atob(text.replace(/-/g, "+").replace(/_/g, "/"));
  const out = new Uint8Array(s.length);
  for (let i = 0; i < s.length; ++i) out[i] = s.charCodeAt(i);
  return out;
}

async function through(stream, bytes) {
  const piped = new Blob([bytes]).stream().pipeThrough(stream);
  return new Uint8Array(await new Response(piped).arrayBuffer());
}

/// The fragment (without "#") that holds the text.
export async function fragmentOf(text) {
  const packed = await through(new CompressionStream("deflate-raw"),
                               new TextEncoder().encode(text));
  return `${kVersion}.${base64url(packed)}`;
}

/// The text a fragment holds; null for a fragment that is no tune's; a
/// thrown error, with what is wrong, for a tune's that is broken.
export async function textOf(fragment) {
  const m = /^(v\d+)\.(.*)$/s.exec(fragment.replace(/^#/, ""));
  if (!m) return null;
  if (m[1] != kVersion) throw new Error(`a link of a later form (${m[1]}) than this page reads`);
  let bytes;
  try {
    bytes = unbase64url(m[2]);
  } catch {
    throw new Error("the link's tune is not base64url: was it cut short?");
  }
  try {
    return new TextDecoder().decode(await through(new DecompressionStream("deflate-raw"), bytes));
  } catch {
    throw new Error("the link's tune does not inflate: was it cut short?");
  }
}
