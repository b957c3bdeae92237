<?php
// PHP's peers of the table's rows: what a PHP programmer reaches for to do each job, timed
// over the rows' own inputs (see run.py, which starts this script).
//
// php peers.php DIR MIN_SECONDS CHECK [ROW...]
//
// Each peer goes from the input's bytes to the result's bytes, as the plug-in does. Prints
// one JSON line a peer and row; with CHECK 1 it first writes its results for the row's
// first and last input beside the host's, for run.py to compare.

// What the code-page encoders cannot hold is dropped, as the plug-in drops it; rbstrings
// gives U+0000 for the five bytes Windows-1252 leaves undefined.
mb_substitute_character('none');

$nonPrintableFrom = '';
for ($b = 0; $b < 256; ++$b) {
    if ($b < 0x20 || $b > 0x7F) $nonPrintableFrom .= chr($b);
}
$nonPrintableTo = str_repeat('.', strlen($nonPrintableFrom));

function xorWith(?string $key): Closure {
    return function (string $a, ?string $b) use ($key): string {
        if ($key === null) return $a ^ $b;
        return $a ^ str_repeat($key, intdiv(strlen($a), strlen($key)) + 1);
    };
}

function hexDump(string $a, ?string $b): string {
    return preg_replace('/(..)(?=.)/', '$1 ', chunk_split(strtoupper(bin2hex($a)), 32, "\n"));
}

function cp1252Decode(string $a, ?string $b): string {
    // mbstring reads the undefined bytes as nothing; rbstrings makes them U+0000.
    return mb_convert_encoding(strtr($a, "\x81\x8D\x8F\x90\x9D", "\0\0\0\0\0"), 'UTF-8', 'Windows-1252');
}

// function (the table's first word) -> [[peer, make(row) -> run(a, b)]]
$peers = [
    'IsASCIIStringQLX' => [['mb_check_encoding ASCII', fn($r) => fn($a, $b) => mb_check_encoding($a, 'ASCII')]],
    'StringIsHTMLreadyQLX' => [['preg_match', fn($r) => fn($a, $b) => preg_match('/["&\'<>\x80-\xff]/', $a) === 0]],
    'CountOccurancesQLX' => [['substr_count', fn($r) => fn($a, $b) => substr_count($a, $r['extras'][0])]],
    'StringXORQLX' => [['^ with str_repeat', fn($r) => xorWith($r['extras'] ? $r['extras'][0] : null)]],
    'ReplaceNonPrintableCharactersQLX' => [['strtr', fn($r) => fn($a, $b) => strtr($a, $GLOBALS['nonPrintableFrom'], $GLOBALS['nonPrintableTo'])]],
    'ConcatBinaryStringsQLX' => [['.', fn($r) => fn($a, $b) => $a . $b]],
    'EncodingToHexQLX' => [['strtoupper(bin2hex)', fn($r) => fn($a, $b) => strtoupper(bin2hex($a))]],
    'DecodingFromHexQLX' => [['hex2bin', fn($r) => fn($a, $b) => hex2bin($a)]],
    'HexstringQLX' => [['bin2hex, chunk_split, preg_replace', fn($r) => 'hexDump']],
    'EncodingToURLQLX' => [['rawurlencode', fn($r) => fn($a, $b) => rawurlencode($a)]],
    'DecodingFromURLQLX' => [['rawurldecode', fn($r) => fn($a, $b) => rawurldecode($a)]],
    'EncodingToQuotedPrintableQLX' => [['quoted_printable_encode', fn($r) => fn($a, $b) => quoted_printable_encode($a)]],
    'DecodingFromQuotedPrintableQLX' => [['quoted_printable_decode', fn($r) => fn($a, $b) => quoted_printable_decode($a)]],
    'EncodingToHTMLQLX' => [
        ['htmlentities', fn($r) => fn($a, $b) => htmlentities($a, ENT_QUOTES | ENT_HTML401, 'UTF-8')],
        // The same, with numeric references for what HTML 4 does not name and rbstrings' apostrophe.
        ['htmlentities + mb_encode_numericentity', fn($r) => fn($a, $b) => str_replace('&#039;', '&#39;',
            mb_encode_numericentity(htmlentities($a, ENT_QUOTES | ENT_HTML401, 'UTF-8'), [0x80, 0x10FFFF, 0, 0x1FFFFF], 'UTF-8'))],
    ],
    'DecodingFromHTMLQLX' => [['html_entity_decode', fn($r) => fn($a, $b) => html_entity_decode($a, ENT_QUOTES | ENT_HTML401, 'UTF-8')]],
    'RemoveHTMLTagsQLX' => [['strip_tags', fn($r) => fn($a, $b) => strip_tags($a)]],
    'RemoveHTMLTagsWithQLX' => [['preg_replace_callback <[^>]*>', fn($r) => function ($a, $b) use ($r) {
        $rep = $r['extras'][0];
        return preg_replace_callback('/<([^>]*)>/', fn($m) => str_repeat($rep, strlen($m[1])), $a);
    }]],
    'DecodingFromISO8859QLX' => [
        ['mb_convert_encoding', fn($r) => fn($a, $b) => mb_convert_encoding($a, 'UTF-8', 'ISO-8859-1')],
        ['iconv', fn($r) => fn($a, $b) => iconv('ISO-8859-1', 'UTF-8', $a)],
    ],
    'DecodingFromCP1252QLX' => [['mb_convert_encoding', fn($r) => 'cp1252Decode']],
    'EncodingToISO8859QLX' => [['mb_convert_encoding', fn($r) => fn($a, $b) => mb_convert_encoding($a, 'ISO-8859-1', 'UTF-8')]],
    'EncodingToCP1252QLX' => [['mb_convert_encoding', fn($r) => fn($a, $b) => mb_convert_encoding($a, 'Windows-1252', 'UTF-8')]],
    'UnicodeStringQLX' => [
        ['mb_convert_encoding', fn($r) => fn($a, $b) => mb_convert_encoding($a, 'UTF-16LE', 'UTF-8')],
        ['iconv', fn($r) => fn($a, $b) => iconv('UTF-8', 'UTF-16LE', $a)],
    ],
    'NativeStringQLX' => [
        ['mb_convert_encoding', fn($r) => fn($a, $b) => mb_convert_encoding($a, 'UTF-8', 'UTF-16LE')],
        ['iconv', fn($r) => fn($a, $b) => iconv('UTF-16LE', 'UTF-8', $a)],
    ],
    'RandomBytesStringQLX' => [['random_bytes', fn($r) => fn($a, $b) => random_bytes(strlen($a))]],
    'StrCompBytesQLX' => [['strcmp', fn($r) => fn($a, $b) => strcmp($a, $b)]],
    // sodium_memzero zeroes the string where it is and then unsets the variable.
    'ClearStringContentQLX' => [['sodium_memzero', fn($r) => function (&$a, $b) { sodium_memzero($a); }]],
];

function asText(string $function, $result, $a): string {
    if ($function === 'RandomBytesStringQLX') return (string)strlen($result);
    if ($function === 'ClearStringContentQLX') return $a === null ? '0' : (string)(strlen($a) - substr_count($a, "\0"));
    if (is_bool($result)) return $result ? '1' : '0';
    if (is_int($result)) return (string)$result;
    return $result;
}

function windows(string $dir, array $manifest, array $row): array {
    $data = file_get_contents("$dir/{$row['inputs']}");
    $out = [];
    $at = 0;
    foreach ($manifest['sets'][$row['inputs']] as $n) {
        $out[] = substr($data, $at, $n);
        $at += $n;
    }
    return $out;
}

// [a, b, bytes counted] for each input, in the table's order.
function calls(string $dir, array $manifest, array $row): array {
    $w = windows($dir, $manifest, $row);
    $out = [];
    $count = $row['count'];
    if ($row['second'] === 'copy') $other = windows($dir, $manifest, $row);  // no comparison meets itself
    for ($k = 0; $k < $count; ++$k) {
        if ($row['second'] === 'next') {
            $out[] = [$w[$k], $w[$k + 1], strlen($w[$k]) + strlen($w[$k + 1])];
        } elseif ($row['second'] === 'copy') {
            $out[] = [$w[$k], $other[$k], strlen($w[$k])];
        } else {
            $out[] = [$w[$k], null, strlen($w[$k])];
        }
    }
    return $out;
}

// MB/s of input over successive inputs, until minSeconds have passed (two calls at least).
// A peer that consumes its input (sodium_memzero) gets fresh copies between passes, outside
// the clock.
function measure(callable $run, array $inputs, float $minSeconds, bool $consumes): float {
    $done = 0;
    $total = 0;
    $elapsed = 0;
    while (true) {
        $pass = $inputs;
        if ($consumes) {
            for ($k = 0, $n = count($pass); $k < $n; ++$k) $pass[$k][0][0] = $inputs[$k][0][0];  // its own storage
        }
        $start = hrtime(true);
        for ($k = 0, $n = count($pass); $k < $n; ++$k) {
            // Only by its index, so that sodium_memzero meets the one reference it zeroes.
            $run($pass[$k][0], $pass[$k][1]);
            ++$done;
            $total += $pass[$k][2];
            $now = $elapsed + (hrtime(true) - $start) / 1e9;
            if ($now >= $minSeconds && $done >= 2) return $total / $now / 1e6;
        }
        $elapsed += (hrtime(true) - $start) / 1e9;
    }
}

[$script, $dir, $minSeconds, $check] = $argv;
$wanted = array_map('intval', array_slice($argv, 4));
$manifest = json_decode(file_get_contents("$dir/manifest.json"), true);
$cacheKey = null;
$inputs = null;
foreach ($manifest['rows'] as $row) {
    $function = explode(' ', $row['function'])[0];
    if (($wanted && !in_array($row['row'], $wanted, true)) || !isset($peers[$function])) continue;
    $key = $row['inputs'] . '/' . $row['second'];
    if ($cacheKey !== $key) {
        $inputs = null;
        $inputs = calls($dir, $manifest, $row);
        $cacheKey = $key;
    }
    $consumes = $function === 'ClearStringContentQLX';
    foreach ($peers[$function] as $index => [$name, $make]) {
        try {
            $run = $make($row);
            if ($check === '1') {
                foreach (['first' => 0, 'last' => $row['count'] - 1] as $which => $k) {
                    [$a, $b] = $inputs[$k];
                    if ($consumes) $a[0] = $a[0];  // its own storage, so the inputs stay
                    $result = $run($a, $b);
                    file_put_contents("$dir/out-{$row['row']}-php-$index-$which.bin", asText($function, $result, $a));
                }
            }
            $rate = measure($run, $inputs, (float)$minSeconds, $consumes);
        } catch (Throwable $e) {  // a peer this PHP lacks: the others still run
            fwrite(STDERR, "row {$row['row']}, $name: {$e->getMessage()}\n");
            continue;
        }
        echo json_encode(['row' => $row['row'], 'language' => 'PHP', 'index' => $index, 'peer' => $name, 'mbps' => $rate]), "\n";
    }
}
