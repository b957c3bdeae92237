// Node's peers of the table's rows: what a Node programmer reaches for to do each job, timed
// over the rows' own inputs (see run.py, which starts this script).
//
// node peers.js DIR MIN_SECONDS CHECK [ROW...]
//
// Each peer goes from the input's bytes (a Buffer) to the result's bytes, as the plug-in
// does: text is decoded and encoded again inside the timed call. Where Node has no function
// for a job on bytes (URL coding of bytes that are not UTF-8, quoted-printable, entity
// decoding, Windows-1252 encoding) there is no peer. Prints one JSON line a peer and row;
// with CHECK 1 it first writes its results for the row's first and last input beside the
// host's, for run.py to compare.
'use strict';
const fs = require('fs');
const buffer = require('buffer');
const crypto = require('crypto');
const querystring = require('querystring');

const NOT_PRINTABLE = new Uint8Array(256);
for (let b = 0; b < 256; ++b) NOT_PRINTABLE[b] = b >= 0x20 && b <= 0x7f ? b : 0x2e;
const HTML_NAMES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };

function xorWith(key) {
  return (a, b) => {
    const k = key === null ? b : key;
    const out = Buffer.allocUnsafe(a.length);
    const n = k.length;
    for (let i = 0, j = 0; i < a.length; ++i) {
      out[i] = a[i] ^ k[j];
      if (++j === n) j = 0;
    }
    return out;
  };
}

function countOf(find) {
  return (a) => {
    let count = 0;
    for (let at = a.indexOf(find); at !== -1; at = a.indexOf(find, at + find.length)) ++count;
    return count;
  };
}

function hexDump(a) {
  const lines = [];
  for (let i = 0; i < a.length; i += 16) {
    lines.push(a.toString('hex', i, Math.min(i + 16, a.length)).toUpperCase().replace(/(..)(?!$)/g, '$1 '));
  }
  return Buffer.from(lines.join('\n') + '\n', 'latin1');
}

// function (the table's first word) -> [[peer, make(row) -> run(a, b) or null where the kind
// of input is not one the function can take]]
const PEERS = {
  IsASCIIStringQLX: [['buffer.isAscii', () => (a) => buffer.isAscii(a)]],
  StringIsHTMLreadyQLX: [
    ['RegExp.test on latin1', () => (a) => !/["&'<>\x80-\xff]/.test(a.toString('latin1'))],
  ],
  CountOccurancesQLX: [['Buffer.indexOf loop', (r) => countOf(Buffer.from(r.extras[0], 'latin1'))]],
  StringXORQLX: [['loop over bytes', (r) => xorWith(r.extras.length ? Buffer.from(r.extras[0], 'latin1') : null)]],
  ReplaceNonPrintableCharactersQLX: [
    ['loop over bytes', () => (a) => {
      const out = Buffer.allocUnsafe(a.length);
      for (let i = 0; i < a.length; ++i) out[i] = NOT_PRINTABLE[a[i]];
      return out;
    }],
  ],
  ConcatBinaryStringsQLX: [['Buffer.concat', () => (a, b) => Buffer.concat([a, b])]],
  EncodingToHexQLX: [['toString hex, toUpperCase', () => (a) => Buffer.from(a.toString('hex').toUpperCase(), 'latin1')]],
  DecodingFromHexQLX: [['Buffer.from hex', () => (a) => Buffer.from(a.toString('latin1'), 'hex')]],
  HexstringQLX: [['toString hex per line', () => hexDump]],
  EncodingToURLQLX: [
    ['encodeURIComponent', (r) => r.kind === 'r' ? null : (a) => Buffer.from(encodeURIComponent(a.toString('utf8')), 'latin1')],
  ],
  DecodingFromURLQLX: [
    ['decodeURIComponent', (r) => r.kind === 'r' ? null : (a) => Buffer.from(decodeURIComponent(a.toString('latin1')), 'utf8')],
    ['querystring.unescapeBuffer', () => (a) => querystring.unescapeBuffer(a.toString('latin1'))],
  ],
  EncodingToHTMLQLX: [
    ['String.replace, &#N;', () => (a) => Buffer.from(
      a.toString('utf8').replace(/[&<>"']|[^\x00-\x7f]/gu, (c) => HTML_NAMES[c] || `&#${c.codePointAt(0)};`), 'latin1')],
  ],
  RemoveHTMLTagsQLX: [['String.replace <[^>]*>', () => (a) => Buffer.from(a.toString('latin1').replace(/<[^>]*>/g, ''), 'latin1')]],
  RemoveHTMLTagsWithQLX: [
    ['String.replace <[^>]*>', (r) => (a) => Buffer.from(
      a.toString('latin1').replace(/<([^>]*)>/g, (m, inside) => r.extras[0].repeat(inside.length)), 'latin1')],
  ],
  DecodingFromISO8859QLX: [
    ['latin1 to utf8', () => (a) => Buffer.from(a.toString('latin1'), 'utf8')],
    ['buffer.transcode', () => (a) => buffer.transcode(a, 'latin1', 'utf8')],
  ],
  DecodingFromCP1252QLX: [['TextDecoder windows-1252', () => {
    const decoder = new TextDecoder('windows-1252');
    return (a) => Buffer.from(decoder.decode(a), 'utf8');
  }]],
  EncodingToISO8859QLX: [
    ['String.replace, latin1', () => (a) => Buffer.from(a.toString('utf8').replace(/[^\x00-\xff]/gu, ''), 'latin1')],
  ],
  UnicodeStringQLX: [
    ['utf8 to utf16le', () => (a) => Buffer.from(a.toString('utf8'), 'utf16le')],
    ['buffer.transcode', () => (a) => buffer.transcode(a, 'utf8', 'utf16le')],
  ],
  NativeStringQLX: [
    ['utf16le to utf8', () => (a) => Buffer.from(a.toString('utf16le'), 'utf8')],
    ['buffer.transcode', () => (a) => buffer.transcode(a, 'utf16le', 'utf8')],
  ],
  RandomBytesStringQLX: [['crypto.randomBytes', () => (a) => crypto.randomBytes(a.length)]],
  StrCompBytesQLX: [['Buffer.compare', () => (a, b) => Buffer.compare(a, b)]],
  ClearStringContentQLX: [['Buffer.fill', () => (a) => { a.fill(0); }]],
};

function asText(fn, result, a) {
  if (fn === 'RandomBytesStringQLX') return Buffer.from(String(result.length));
  if (fn === 'ClearStringContentQLX') return Buffer.from(String(a.length - a.filter((x) => x === 0).length));
  if (typeof result === 'boolean') return Buffer.from(result ? '1' : '0');
  if (typeof result === 'number') return Buffer.from(String(result));
  return result;
}

function windows(dir, manifest, row) {
  const data = fs.readFileSync(`${dir}/${row.inputs}`);
  const out = [];
  let at = 0;
  for (const n of manifest.sets[row.inputs]) {
    out.push(data.subarray(at, at + n));
    at += n;
  }
  return out;
}

// [a, b, bytes counted] for each input, in the table's order.
function calls(dir, manifest, row) {
  const w = windows(dir, manifest, row);
  const other = row.second === 'copy' ? windows(dir, manifest, row) : null; // no comparison meets itself
  const out = [];
  for (let k = 0; k < row.count; ++k) {
    if (row.second === 'next') out.push([w[k], w[k + 1], w[k].length + w[k + 1].length]);
    else out.push([w[k], other ? other[k] : null, w[k].length]);
  }
  return out;
}

// MB/s of input over successive inputs, until minSeconds have passed (two calls at least).
function measure(run, inputs, minSeconds) {
  let done = 0;
  let total = 0;
  const start = process.hrtime.bigint();
  for (;;) {
    for (const [a, b, n] of inputs) {
      run(a, b);
      ++done;
      total += n;
      const elapsed = Number(process.hrtime.bigint() - start) / 1e9;
      if (elapsed >= minSeconds && done >= 2) return total / elapsed / 1e6;
    }
  }
}

function main() {
  const [dir, minSeconds, check] = process.argv.slice(2, 5);
  const wanted = new Set(process.argv.slice(5).map(Number));
  const manifest = JSON.parse(fs.readFileSync(`${dir}/manifest.json`, 'utf8'));
  let cacheKey = null;
  let inputs = null;
  for (const row of manifest.rows) {
    const fn = row.function.split(' ')[0];
    if ((wanted.size && !wanted.has(row.row)) || !PEERS[fn]) continue;
    const key = `${row.inputs}/${row.second}/${fn === 'ClearStringContentQLX'}`; // what clears is not shared
    if (cacheKey !== key) {
      inputs = null;
      inputs = calls(dir, manifest, row);
      cacheKey = key;
    }
    PEERS[fn].forEach(([name, make], index) => {
      const run = make(row);
      if (run === null) return;
      let rate;
      try {
        if (check === '1') {
          for (const [which, k] of [['first', 0], ['last', row.count - 1]]) {
            const [a, b] = inputs[k];
            fs.writeFileSync(`${dir}/out-${row.row}-node-${index}-${which}.bin`, asText(fn, run(a, b), a));
          }
        }
        rate = measure(run, inputs, Number(minSeconds));
      } catch (e) { // a peer this Node lacks: the others still run
        console.error(`row ${row.row}, ${name}: ${e}`);
        return;
      }
      console.log(JSON.stringify({ row: row.row, language: 'Node', index, peer: name, mbps: rate }));
    });
  }
}

main();
