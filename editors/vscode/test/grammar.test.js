// The two grammars, run through the TextMate engine VS Code uses
// (vscode-textmate with the Oniguruma regular expressions), on a table of
// lines of each source kind; then, for every key of the compiler's key table
// (src/compiler/chiavi.cpp), that each grammar takes it where the reader
// takes it and in the letter case the reader takes it.
//
//   node --test test/
//
// SCENARIO_SAMPLES_DIR: a folder with the embedded scenario's sources
// (`scenario-tool export`); every line of them must colour with no unknown
// key and nothing invalid. The CTest test sets it.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const vsctm = require('vscode-textmate');
const oniguruma = require('vscode-oniguruma');

const extensionDir = path.join(__dirname, '..');
const repoDir = path.join(extensionDir, '..', '..');
const generator = require(path.join(extensionDir, 'grammars.js'));

const ROUTE = 'scenario-route';
const TRAIN = 'scenario-train';

let registryPromise;
function registry() {
  if (!registryPromise) {
    const wasm = fs.readFileSync(require.resolve('vscode-oniguruma/release/onig.wasm'));
    const onigLib = oniguruma.loadWASM(wasm.buffer.slice(wasm.byteOffset, wasm.byteOffset + wasm.byteLength)).then(() => ({
      createOnigScanner: (patterns) => new oniguruma.OnigScanner(patterns),
      createOnigString: (text) => new oniguruma.OnigString(text),
    }));
    registryPromise = Promise.resolve(
      new vsctm.Registry({
        onigLib,
        loadGrammar: async (scopeName) => {
          const language = scopeName.replace(/^source\./, '');
          const file = generator.grammarPath(language);
          return vsctm.parseRawGrammar(fs.readFileSync(file, 'utf8'), file);
        },
      }),
    );
  }
  return registryPromise;
}

async function grammar(language) {
  const loaded = await (await registry()).loadGrammar(`source.${language}`);
  assert.ok(loaded, `grammar ${language} loads`);
  return loaded;
}

// The tokens of each line that hold more than blanks, as [text, scope]: the
// innermost scope that is not a meta scope, without the language suffix.
async function tokenize(language, text) {
  const g = await grammar(language);
  let stack = vsctm.INITIAL;
  const out = [];
  for (const line of text.split(/\r?\n/)) {
    const result = g.tokenizeLine(line, stack);
    stack = result.ruleStack;
    const tokens = [];
    for (const token of result.tokens) {
      const piece = line.substring(token.startIndex, token.endIndex);
      if (piece.trim() === '') continue;
      const scopes = token.scopes.filter((s) => !s.startsWith('meta.') && !s.startsWith('source.'));
      const inner = scopes.length ? scopes[scopes.length - 1] : '';
      tokens.push([piece, inner.replace(`.${language}`, '')]);
    }
    out.push(tokens);
  }
  return out;
}

// The tokens of the last line of `text`.
async function lastLine(language, text) {
  const lines = await tokenize(language, text);
  return lines[lines.length - 1];
}

const GENERAL = '[generale]\n';
const SECTIONS = '[generale]\nlunghezza percorso,    85000\n[curve]\n';

const header = (name) => [
  ['[', 'punctuation.definition.section.begin'],
  [name, 'entity.name.section'],
  [']', 'punctuation.definition.section.end'],
];
const key = (text, id) => [text, `keyword.other.key.${id}`];
const num = (text) => [text, 'constant.numeric.integer'];
const comma = [',', 'punctuation.separator.comma'];
const quoted = (text) => [
  ['"', 'punctuation.definition.string.begin'],
  [text, 'string.quoted.double'],
  ['"', 'punctuation.definition.string.end'],
];

const cases = [
  // Route source.
  { language: ROUTE, what: 'a section header', before: SECTIONS, line: '[pendenze]', tokens: header('pendenze') },
  { language: ROUTE, what: 'the general header', before: 'testo\n', line: '[generale]', tokens: header('generale') },
  {
    language: ROUTE,
    what: 'a general key with numbers',
    before: GENERAL,
    line: 'progressiva chilometrica uno,    0,    82800,    1',
    tokens: [key('progressiva chilometrica uno', 'progressiva_uno'), comma, num('0'), comma, num('82800'), comma, num('1')],
  },
  {
    language: ROUTE,
    what: 'the length key in capitals (any case)',
    before: GENERAL,
    line: 'LUNGHEZZA PERCORSO, 85000',
    tokens: [key('LUNGHEZZA PERCORSO', 'lunghezza_percorso'), comma, num('85000')],
  },
  {
    language: ROUTE,
    what: 'a general key in capitals (lower case only)',
    before: GENERAL,
    line: 'SFONDO UNO, 1',
    tokens: [['SFONDO UNO', 'variable.other.key.unknown'], comma, num('1')],
  },
  {
    language: ROUTE,
    what: 'a general key after the general part',
    before: SECTIONS,
    line: 'sfondo uno, 1',
    tokens: [['sfondo uno', 'variable.other.key.unknown'], comma, num('1')],
  },
  {
    language: ROUTE,
    what: 'a section key inside the general part',
    before: GENERAL,
    line: 'pendenza, 1000, 3',
    tokens: [['pendenza', 'variable.other.key.unknown'], comma, num('1000'), comma, num('3')],
  },
  {
    language: ROUTE,
    what: 'a repetition key with neither 4 nor 9',
    before: GENERAL,
    line: 'ripetizione segnali quattro codici, 0, 76800',
    tokens: [
      ['ripetizione segnali quattro codici', 'invalid.illegal.key.ripetizione_segnali'],
      comma,
      num('0'),
      comma,
      num('76800'),
    ],
  },
  {
    language: ROUTE,
    what: 'a curve key',
    before: SECTIONS,
    line: 'curvad3,  800,  450',
    tokens: [key('curvad3', 'curva'), comma, num('800'), comma, num('450')],
  },
  {
    language: ROUTE,
    what: 'a curve key without a curvature digit',
    before: SECTIONS,
    line: 'curvas,  800,  450',
    tokens: [['curvas', 'invalid.illegal.key.curva'], comma, num('800'), comma, num('450')],
  },
  {
    language: ROUTE,
    what: 'a negative number',
    before: SECTIONS,
    line: 'pendenza,  29700,   -1',
    tokens: [key('pendenza', 'pendenza'), comma, num('29700'), comma, num('-1')],
  },
  {
    language: ROUTE,
    what: 'a board with an empty second group',
    before: SECTIONS,
    line: 'indicatori_vmax,  3150,  140,  150,  160,  0,  ,  ,  ,  0',
    tokens: [
      key('indicatori_vmax', 'indicatori_v_max'),
      ...[num('3150'), num('140'), num('150'), num('160'), num('0')].flatMap((n) => [comma, n]),
      comma,
      comma,
      comma,
      comma,
      num('0'),
    ],
  },
  {
    language: ROUTE,
    what: 'a quoted text with a comma inside',
    before: SECTIONS,
    line: 'cartello indicatore,  12000,  "BIVIO, LATO NORD"',
    tokens: [key('cartello indicatore', 'cartello_indicatore'), comma, num('12000'), comma, ...quoted('BIVIO, LATO NORD')],
  },
  {
    language: ROUTE,
    what: 'a plain text with blanks',
    before: SECTIONS,
    line: 'cartello indicatore,  12000,  BIVIO NORD',
    tokens: [key('cartello indicatore', 'cartello_indicatore'), comma, num('12000'), comma, ['BIVIO NORD', 'string.unquoted.name']],
  },
  {
    language: ROUTE,
    what: 'a comment line',
    before: SECTIONS,
    line: '-- curve del tratto di montagna',
    tokens: [['-- curve del tratto di montagna', 'comment.line']],
  },
  {
    language: ROUTE,
    what: 'a comment field before a key on the same line',
    before: GENERAL,
    line: 'nota - prova, sfondo due, 1',
    tokens: [['nota - prova', 'comment.line'], comma, key('sfondo due', 'sfondo_due'), comma, num('1')],
  },
  {
    language: ROUTE,
    what: 'a header holding "-" (a comment, not a header)',
    before: GENERAL,
    line: '[-curve]',
    tokens: [['[-curve]', 'comment.line']],
  },
  {
    language: ROUTE,
    what: 'an unknown key',
    before: SECTIONS,
    line: 'galleria,  5000,  300',
    tokens: [['galleria', 'variable.other.key.unknown'], comma, num('5000'), comma, num('300')],
  },
  {
    language: ROUTE,
    what: 'a value that is no number',
    before: SECTIONS,
    line: 'pendenza,  43.900,  7.5',
    tokens: [
      key('pendenza', 'pendenza'),
      comma,
      ['43.900', 'invalid.illegal.not-a-number'],
      comma,
      ['7.5', 'invalid.illegal.not-a-number'],
    ],
  },
  {
    language: ROUTE,
    what: 'a quoted number (only texts may be quoted)',
    before: SECTIONS,
    line: 'pendenza,  "1000",  3',
    tokens: [key('pendenza', 'pendenza'), comma, ['"1000"', 'invalid.illegal.not-a-number'], comma, num('3')],
  },
  {
    language: ROUTE,
    what: 'a line before "[generale]" (skipped by the reader)',
    before: '',
    line: 'pendenza,  1000,  3',
    tokens: [['pendenza,  1000,  3', 'comment.block.preamble']],
  },
  {
    language: ROUTE,
    what: 'a second "[generale]" after the general part (a plain header)',
    before: SECTIONS,
    line: '[generale]',
    tokens: header('generale'),
  },
  {
    language: ROUTE,
    what: 'a general key after a second "[generale]"',
    before: `${SECTIONS}[generale]\n`,
    line: 'sfondo uno, 1',
    tokens: [['sfondo uno', 'variable.other.key.unknown'], comma, num('1')],
  },

  // Train source.
  { language: TRAIN, what: 'a section header', before: GENERAL, line: '[stazioni]', tokens: header('stazioni') },
  {
    language: TRAIN,
    what: 'a general key with a number',
    before: GENERAL,
    line: 'numero vetture,    12',
    tokens: [key('numero vetture', 'vetture'), comma, num('12')],
  },
  {
    language: TRAIN,
    what: 'the clock, numbers parted by blanks',
    before: GENERAL,
    line: 'orologio,    8               34            15 ',
    tokens: [key('orologio', 'orologio'), comma, num('8'), num('34'), num('15')],
  },
  {
    language: TRAIN,
    what: 'a key in capitals (any case)',
    before: GENERAL,
    line: 'PERCENTUALE MASSA FRENATA, 125',
    tokens: [key('PERCENTUALE MASSA FRENATA', 'massa_frenata'), comma, num('125')],
  },
  {
    language: TRAIN,
    what: 'a station line with a name with blanks',
    before: GENERAL,
    line: 'stazione,   83000,  5,  800,  1, 1, 0,  1,1,0,  2,1,1,    0,   9,35, 0, VELMORA CENTRALE',
    tokens: [
      key('stazione', 'stazione'),
      ...['83000', '5', '800', '1', '1', '0', '1', '1', '0', '2', '1', '1', '0', '9', '35', '0'].flatMap((n) => [
        comma,
        num(n),
      ]),
      comma,
      ['VELMORA CENTRALE', 'string.unquoted.name'],
    ],
  },
  {
    language: TRAIN,
    what: 'a quoted station name with a comma inside',
    before: GENERAL,
    line: 'stazione, 0, 8, 700, 0, 1, 0, 1, 1, 0, 4, 1, 1, 1, 8, 35, 0, "ARDENA, SCALO"',
    tokens: [
      key('stazione', 'stazione'),
      ...['0', '8', '700', '0', '1', '0', '1', '1', '0', '4', '1', '1', '1', '8', '35', '0'].flatMap((n) => [comma, num(n)]),
      comma,
      ...quoted('ARDENA, SCALO'),
    ],
  },
  {
    language: TRAIN,
    what: 'a negative number',
    before: GENERAL,
    line: 'abbattimento,   56000,   -180',
    tokens: [key('abbattimento', 'abbattimento'), comma, num('56000'), comma, num('-180')],
  },
  {
    language: TRAIN,
    what: 'a comment line',
    before: GENERAL,
    line: '- segnali della tratta nord',
    tokens: [['- segnali della tratta nord', 'comment.line']],
  },
  {
    language: TRAIN,
    what: 'a commented-out key',
    before: GENERAL,
    line: '#stazione-vecchia',
    tokens: [['#stazione-vecchia', 'comment.line']],
  },
  {
    language: TRAIN,
    what: 'an unknown key',
    before: GENERAL,
    line: 'locomotiva,  464',
    tokens: [['locomotiva', 'variable.other.key.unknown'], comma, num('464')],
  },
  {
    language: TRAIN,
    what: 'a key contained in a longer one',
    before: GENERAL,
    line: 'nuova velocita massima,   3000,   150',
    tokens: [key('nuova velocita massima', 'velocita'), comma, num('3000'), comma, num('150')],
  },
  {
    language: TRAIN,
    what: 'a line before "[generale]" (skipped by the reader)',
    before: 'treno 4713\n',
    line: 'sabbia,    300',
    tokens: [['sabbia,    300', 'comment.block.preamble']],
  },
  {
    language: TRAIN,
    what: 'a key in the [generale] header line after it',
    before: '',
    line: '[generale], sabbia, 300',
    tokens: [...header('generale'), comma, key('sabbia', 'sabbia'), comma, num('300')],
  },
];

for (const c of cases) {
  test(`${c.language}: ${c.what}`, async () => {
    assert.deepEqual(await lastLine(c.language, c.before + c.line), c.tokens);
  });
}

// ---- The compiler's table of keys -------------------------------------------

function compilerKeys() {
  const source = fs.readFileSync(path.join(repoDir, 'src', 'compiler', 'chiavi.cpp'), 'utf8');
  const spellings = {};
  for (const m of source.matchAll(/std::array<std::string_view, \d+> (\w+)\{([^}]*)\};/gs)) {
    spellings[m[1]] = [...m[2].matchAll(/"([^"]*)"/g)].map((s) => s[1]);
  }
  const rules = [];
  const rule = /\{(\w+), (generale|sezioni|treno), "([^"]*)", "([^"]*)", (true|false), (\w+)\}/g;
  for (const m of source.matchAll(rule)) {
    rules.push({
      id: m[1],
      part: m[2],
      words: [m[3], m[4]].filter((w) => w !== ''),
      anyCase: m[5] === 'true',
      spellings: spellings[m[6]],
    });
  }
  const constant = (name) => {
    const m = source.match(new RegExp(`${name}\\{([^}]*)\\}`));
    assert.ok(m, `${name} in chiavi.cpp`);
    return [...m[1].matchAll(/"([^"]*)"|(\w+)/g)].map((s) =>
      s[1] !== undefined ? s[1] : s[2] === 'inizio_sorgente' ? '[generale]' : '[fine]',
    );
  };
  return { rules, routeHeaders: constant('intestazioni_linea'), trainHeaders: constant('intestazioni_treno') };
}

const compiler = compilerKeys();
const parts = { generale: generator.routeGeneral, sezioni: generator.routeSections, treno: generator.train };

test("the grammars' keys are the compiler's, in its order, with its words and case rules", () => {
  assert.equal(compiler.rules.length, 23, 'the rules read from chiavi.cpp');
  const ours = Object.entries(parts).flatMap(([part, rules]) =>
    rules.map((r) => ({ id: r.id, part, words: r.words, anyCase: r.anyCase })),
  );
  assert.deepEqual(
    ours,
    compiler.rules.map(({ id, part, words, anyCase }) => ({ id, part, words, anyCase })),
  );
});

test("the grammars' headers are the compiler's", () => {
  assert.deepEqual(
    generator.routeHeaders.map((h) => `[${h}]`),
    compiler.routeHeaders,
  );
  assert.deepEqual(
    generator.trainHeaders.map((h) => `[${h}]`),
    compiler.trainHeaders,
  );
});

// Where a key of each part is read: after which lines, in which grammar.
const placeOf = {
  generale: { language: ROUTE, before: GENERAL },
  sezioni: { language: ROUTE, before: SECTIONS },
  treno: { language: TRAIN, before: GENERAL },
};

// The first rule of the part that the key passes, as the compiler's
// containment tests take it.
function firstRule(part, text) {
  return compiler.rules.find(
    (r) => r.part === part && r.words.every((w) => (r.anyCase ? text.toLowerCase() : text).includes(w)),
  );
}

for (const rule of compiler.rules) {
  const { language, before } = placeOf[rule.part];
  for (const spelling of rule.spellings) {
    test(`${language}: the key "${spelling}" (${rule.id}) where the reader reads it, in both letter cases`, async () => {
      assert.equal(firstRule(rule.part, spelling).id, rule.id, 'the spelling is its own rule');
      const [k] = await lastLine(language, `${before}${spelling},  1000,  2`);
      assert.deepEqual(k, key(spelling, rule.id));
      const upper = spelling.toUpperCase();
      const [u] = await lastLine(language, `${before}${upper},  1000,  2`);
      assert.deepEqual(u, rule.anyCase ? key(upper, rule.id) : [upper, 'variable.other.key.unknown']);
      const [padded] = await lastLine(language, `${before}  nuova ${spelling} bis  ,  1000`);
      assert.deepEqual(padded, key(`nuova ${spelling} bis`, rule.id), 'contained in a longer key, blanks around');
      const [comment] = await lastLine(language, `${before}-${spelling},  1000,  2`);
      assert.deepEqual(comment, [`-${spelling}`, 'comment.line']);
    });
  }
}

test('the route keys count only in their own part', async () => {
  for (const rule of compiler.rules.filter((r) => r.part !== 'treno')) {
    const other = rule.part === 'generale' ? SECTIONS : GENERAL;
    for (const spelling of rule.spellings) {
      const [k] = await lastLine(ROUTE, `${other}${spelling},  1000,  2`);
      assert.deepEqual(k, [spelling, 'variable.other.key.unknown'], `${spelling} outside its part`);
    }
  }
});

test('every header of both sources is a header', async () => {
  for (const [language, headers, before] of [
    [ROUTE, compiler.routeHeaders, SECTIONS],
    [TRAIN, compiler.trainHeaders, GENERAL],
  ]) {
    for (const h of headers) {
      assert.deepEqual(await lastLine(language, before + h), header(h.slice(1, -1)), `${language} ${h}`);
    }
  }
});

test('a header ends the general part of the route, whichever it is', async () => {
  for (const h of compiler.routeHeaders.filter((x) => x !== '[generale]')) {
    const [k] = await lastLine(ROUTE, `${GENERAL}${h}\npendenza,  1000,  3`);
    assert.deepEqual(k, key('pendenza', 'pendenza'), `after ${h}`);
  }
});

// ---- The committed files ------------------------------------------------------

test('the committed grammars are what grammars.js writes', () => {
  for (const language of [ROUTE, TRAIN]) {
    assert.equal(
      fs.readFileSync(generator.grammarPath(language), 'utf8'),
      generator.grammarText(language),
      `syntaxes/${language}.tmLanguage.json: run \`node grammars.js\``,
    );
  }
});

test("the extension's version is the project's, and each language has its grammar and byte settings", () => {
  const manifest = JSON.parse(fs.readFileSync(path.join(extensionDir, 'package.json'), 'utf8'));
  const cmake = fs.readFileSync(path.join(repoDir, 'CMakeLists.txt'), 'utf8');
  const version = cmake.match(/project\(scenario VERSION ([0-9.]+)/);
  assert.ok(version, 'the project version in CMakeLists.txt');
  assert.equal(manifest.version, version[1]);
  const languages = Object.fromEntries(manifest.contributes.languages.map((l) => [l.id, l.filenamePatterns]));
  assert.deepEqual(languages, { [ROUTE]: ['*_linea.txt'], [TRAIN]: ['*-.txt'] });
  for (const language of [ROUTE, TRAIN]) {
    const g = manifest.contributes.grammars.find((x) => x.language === language);
    assert.equal(path.normalize(path.join(extensionDir, g.path)), generator.grammarPath(language));
    assert.equal(g.scopeName, `source.${language}`);
    assert.deepEqual(manifest.contributes.configurationDefaults[`[${language}]`], {
      'files.encoding': 'windows1252',
      'files.eol': '\r\n',
    });
  }
  for (const [name, wanted] of Object.entries({ ...manifest.dependencies, ...manifest.devDependencies })) {
    assert.match(wanted, /^[0-9]+\.[0-9]+\.[0-9]+$/, `${name} is pinned to one version`);
  }
});

// ---- The embedded scenario's sources ------------------------------------------

test("every line of the embedded scenario's sources colours as the reader reads it", async (t) => {
  const dir = process.env.SCENARIO_SAMPLES_DIR;
  if (!dir) {
    t.skip('SCENARIO_SAMPLES_DIR is not set (the CTest test sets it)');
    return;
  }
  const files = fs.readdirSync(dir);
  const route = files.filter((f) => f.endsWith('_linea.txt'));
  const trainFiles = files.filter((f) => f.endsWith('-.txt'));
  assert.equal(route.length, 1, `one route source in ${dir}`);
  assert.equal(trainFiles.length, 1, `one train source in ${dir}`);
  for (const [language, file] of [
    [ROUTE, route[0]],
    [TRAIN, trainFiles[0]],
  ]) {
    // Windows-1252 bytes: latin1 reads each byte as one character, as
    // VS Code's windows1252 does for the plain ASCII of these files.
    const text = fs.readFileSync(path.join(dir, file), 'latin1');
    assert.ok(text.endsWith('[fine]\r\n'), `${file} ends with [fine] and CR LF`);
    const lines = await tokenize(language, text.replace(/\r\n$/, ''));
    const known = new Set();
    lines.forEach((tokens, i) => {
      assert.ok(tokens.length > 0, `${file}:${i + 1} has tokens`);
      const [first, second] = tokens;
      assert.ok(
        first[1].startsWith('keyword.other.key.') || (first[1] === 'punctuation.definition.section.begin' && second),
        `${file}:${i + 1} begins with a key or a header: ${JSON.stringify(tokens)}`,
      );
      if (first[1].startsWith('keyword.other.key.')) known.add(first[1].slice('keyword.other.key.'.length));
      for (const [piece, scope] of tokens) {
        assert.ok(!/invalid|unknown|comment/.test(scope), `${file}:${i + 1}: "${piece}" is ${scope}`);
      }
    });
    // Every key the embedded scenario uses (it has no mountain zone and no
    // indication board).
    const used = compiler.rules
      .filter((r) => (language === ROUTE ? r.part !== 'treno' : r.part === 'treno'))
      .map((r) => r.id)
      .filter((id) => id !== 'montagna' && id !== 'cartello_indicatore');
    assert.deepEqual([...known].sort(), used.sort(), file);
  }
});
