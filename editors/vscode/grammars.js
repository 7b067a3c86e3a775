// Writes the two TextMate grammars in syntaxes/ from one table of keys.
//
// The table follows the compiler's table of keys (src/compiler/chiavi.cpp):
// the same rules, in the same order, with the same words and letter-case
// rule. test/grammar.test.js holds the two tables to each other and checks
// that the committed grammars are what this script writes, so a change of
// the keys is made here and the grammars are written anew:
//
//   node grammars.js
//
// How the reader cuts a source, and what the grammars follow of it:
// - Everything before the first field holding "[generale]" (any case) is
//   skipped by the reader: a comment here.
// - The first field of a line (the text up to the first comma) is its key.
//   A key is recognised when it contains its rule's words, anywhere in it.
// - A key holding "-" is a comment: the reader replaces it with the next
//   field, so the field after its comma is read as a key again.
// - In the route, the general keys count only between "[generale]" and the
//   next header (a field holding "[" and "]" and no "-"); the keys of the
//   sections count from there to the end, wherever they stand. In the train
//   source every key counts anywhere after "[generale]".
// - Values are numbers (decimal, optional sign), quoted texts (which may hold
//   commas) and, for the station name and the indication board's text, plain
//   names that may hold blanks. A value that is not a number where the key
//   reads a number (a quoted one too) is marked invalid, as the reader fails
//   on it.
// The grammars look at one line at a time: a line with more or fewer values
// than its key reads is coloured as written (the reader's stream would read
// a surplus value as the next key); the language server reports those.
'use strict';

const fs = require('node:fs');
const path = require('node:path');

// id: the compiler's name of the key; words: all must be contained;
// anyCase: the words match in any letter case; text: the key's values hold a
// text (the last one) besides numbers; needs: a further character class the
// key must hold to be valid, with what the reader does without it.
const routeGeneral = [
  { id: 'lunghezza_percorso', words: ['percorso', 'lunghezza'], anyCase: true },
  { id: 'progressiva_tre', words: ['tre', 'progressiva'], anyCase: false },
  { id: 'progressiva_due', words: ['due', 'progressiva'], anyCase: false },
  { id: 'progressiva_uno', words: ['uno', 'progressiva'], anyCase: false },
  { id: 'sfondo_uno', words: ['sfondo', 'uno'], anyCase: false },
  { id: 'sfondo_due', words: ['sfondo', 'due'], anyCase: false },
  { id: 'sfondo_tre', words: ['sfondo', 'tre'], anyCase: false },
  // The code count is the digit 4 or 9 in the key; neither is an error.
  { id: 'ripetizione_segnali', words: ['segnali', 'ripetizione'], anyCase: false, needs: '[49]' },
];
const routeSections = [
  { id: 'pendenza', words: ['pendenza'], anyCase: true },
  // The curvature is the first digit 1 to 6 in the key; none is an error.
  { id: 'curva', words: ['curva'], anyCase: true, needs: '[1-6]' },
  { id: 'montagna', words: ['montagna'], anyCase: true },
  { id: 'indicatori_v_max', words: ['indicatori_v'], anyCase: true },
  { id: 'cartello_indicatore', words: ['indicat', 'cartello'], anyCase: true, text: true },
];
const train = [
  { id: 'massa_frenata', words: ['frenata', 'massa'], anyCase: true },
  { id: 'vetture', words: ['vetture'], anyCase: true },
  { id: 'velocita', words: ['velocit'], anyCase: true },
  { id: 'aderenza', words: ['aderenza'], anyCase: true },
  { id: 'orologio', words: ['orologio'], anyCase: true },
  { id: 'sabbia', words: ['sabbia'], anyCase: true },
  { id: 'segnale', words: ['segnale'], anyCase: true },
  { id: 'rallentamento', words: ['rallentamento'], anyCase: true },
  { id: 'abbattimento', words: ['abbattimento'], anyCase: true },
  { id: 'stazione', words: ['stazione'], anyCase: true, text: true },
];

const routeHeaders = ['generale', 'curve', 'pendenze', 'montagne', 'cartelli', 'indicazioni', 'fine'];
const trainHeaders = ['generale', 'aderenze', 'vel_limite', 'stazioni', 'rallentamenti', 'segnali', 'codici', 'fine'];

function escape(word) {
  return word.replace(/[\\^$.*+?()[\]{}|]/g, '\\$&');
}

// Where a key stands: at the start of a line, or right after the comma that
// ends a comment field. Inside a line rule the scanner never stops after a
// comma at this level, since the line rule takes the line to its end.
const KEY_AT = '(?:^|(?<=,))';
// A field: anything up to the next comma or the line's end.
const FIELD_CHAR = '[^,\\n]';
// The end of a field: blanks, then a comma or the line's end.
const FIELD_END = '\\s*(?=,|$)';

function contains(word, anyCase) {
  return `(?=${FIELD_CHAR}*${anyCase ? `(?i:${escape(word)})` : escape(word)})`;
}

// The key field of a rule, in group 1, without its blanks. `lacks`: the
// field holds none of the characters of that class.
function keyField(rule, lacks) {
  let look = rule.words.map((w) => contains(w, rule.anyCase)).join('');
  if (rule.needs && !lacks) look += `(?=${FIELD_CHAR}*${rule.needs})`;
  if (rule.needs && lacks) look += `(?!${FIELD_CHAR}*${rule.needs})`;
  return `${KEY_AT}\\s*(${look}${FIELD_CHAR}*?)${FIELD_END}`;
}

function build(kind) {
  const sfx = kind === 'route' ? 'scenario-route' : 'scenario-train';
  const repository = {};
  const headerScopes = {
    1: { name: `punctuation.definition.section.begin.${sfx}` },
    2: { name: `entity.name.section.${sfx}` },
    3: { name: `punctuation.definition.section.end.${sfx}` },
  };

  repository.comma = { match: ',', name: `punctuation.separator.comma.${sfx}` };
  repository.quoted = {
    begin: '"',
    beginCaptures: { 0: { name: `punctuation.definition.string.begin.${sfx}` } },
    end: '"',
    endCaptures: { 0: { name: `punctuation.definition.string.end.${sfx}` } },
    name: `string.quoted.double.${sfx}`,
  };
  repository.number = {
    match: '(?<![^\\s,])[+-]?[0-9]+(?![^\\s,])',
    name: `constant.numeric.integer.${sfx}`,
  };
  // A quote included: only text values may be quoted.
  repository['not-a-number'] = {
    match: '[^,\\s]+',
    name: `invalid.illegal.not-a-number.${sfx}`,
  };
  repository.name = {
    match: '[^,"\\s](?:[^,"\\n]*[^,"\\s])?',
    name: `string.unquoted.name.${sfx}`,
  };
  repository['number-values'] = {
    patterns: [{ include: '#comma' }, { include: '#number' }, { include: '#not-a-number' }],
  };
  repository['text-values'] = {
    patterns: [{ include: '#comma' }, { include: '#quoted' }, { include: '#number' }, { include: '#name' }],
  };
  // A key holding "-": the reader passes over it to the next field.
  repository.comment = {
    match: `${KEY_AT}\\s*(${FIELD_CHAR}*-${FIELD_CHAR}*?)${FIELD_END}`,
    captures: { 1: { name: `comment.line.${sfx}` } },
  };
  repository.header = {
    match: `${KEY_AT}\\s*(\\[)([^\\[\\],\\n]*)(\\])${FIELD_END}`,
    captures: headerScopes,
    name: `meta.section.header.${sfx}`,
  };
  // A key that no rule takes: the reader ignores it (and reads the field
  // after it as a key again).
  repository['unknown-key'] = {
    begin: `${KEY_AT}\\s*([^,\\n"\\s](?:[^,\\n"]*[^,\\n"\\s])?)${FIELD_END}`,
    beginCaptures: { 1: { name: `variable.other.key.unknown.${sfx}` } },
    end: '$',
    name: `meta.line.${sfx}`,
    patterns: [{ include: '#text-values' }],
  };

  function keyRules(rules) {
    const out = [];
    for (const rule of rules) {
      const values = rule.text ? '#text-values' : '#number-values';
      repository[`key-${rule.id}`] = {
        begin: keyField(rule, false),
        beginCaptures: { 1: { name: `keyword.other.key.${rule.id}.${sfx}` } },
        end: '$',
        name: `meta.line.${rule.id}.${sfx}`,
        patterns: [{ include: values }],
      };
      out.push({ include: `#key-${rule.id}` });
      if (rule.needs) {
        repository[`key-${rule.id}-invalid`] = {
          begin: keyField(rule, true),
          beginCaptures: { 1: { name: `invalid.illegal.key.${rule.id}.${sfx}` } },
          end: '$',
          name: `meta.line.${rule.id}.${sfx}`,
          patterns: [{ include: values }],
        };
        out.push({ include: `#key-${rule.id}-invalid` });
      }
    }
    return out;
  }

  // Before the first field holding "[generale]", in any case.
  const generale = '(?i:\\[generale\\])';
  repository.preamble = {
    begin: `\\A(?!${FIELD_CHAR}*${generale})`,
    end: `(?=${FIELD_CHAR}*${generale})`,
    name: `comment.block.preamble.${sfx}`,
  };
  const generaleHeader = {
    begin: `${KEY_AT}\\s*(?:(${FIELD_CHAR}*?))(\\[)((?i:generale))(\\])(${FIELD_CHAR}*?)${FIELD_END}`,
    beginCaptures: {
      1: { name: `entity.name.section.${sfx}` },
      2: headerScopes[1],
      3: headerScopes[2],
      4: headerScopes[3],
      5: { name: `entity.name.section.${sfx}` },
    },
  };
  const always = [{ include: '#comment' }, { include: '#comma' }];

  if (kind === 'route') {
    // A header ends the general part: a key holding "[" and "]" and no "-".
    const closing = `${KEY_AT}(?=[^,\\n-]*(?:,|$))(?=${FIELD_CHAR}*\\[)(?=${FIELD_CHAR}*\\])`;
    repository.generale = {
      ...generaleHeader,
      end: closing,
      name: `meta.part.general.${sfx}`,
      patterns: [...always, ...keyRules(routeGeneral), { include: '#quoted' }, { include: '#unknown-key' }],
    };
    repository.sezioni = {
      begin: closing,
      end: '(?!)',
      name: `meta.part.sections.${sfx}`,
      patterns: [
        ...always,
        ...keyRules(routeSections),
        { include: '#header' },
        { include: '#quoted' },
        { include: '#unknown-key' },
      ],
    };
  } else {
    repository.generale = {
      ...generaleHeader,
      end: '(?!)',
      name: `meta.part.read.${sfx}`,
      patterns: [
        ...always,
        ...keyRules(train),
        { include: '#header' },
        { include: '#quoted' },
        { include: '#unknown-key' },
      ],
    };
  }

  const top = [{ include: '#preamble' }, { include: '#generale' }];
  if (kind === 'route') top.push({ include: '#sezioni' });
  return {
    name: kind === 'route' ? 'Scenario route source' : 'Scenario train source',
    scopeName: `source.${sfx}`,
    comment: 'Written by grammars.js from its table of keys; edit that and run `node grammars.js`.',
    patterns: top,
    repository,
  };
}

const grammars = {
  'scenario-route': build('route'),
  'scenario-train': build('train'),
};

function grammarPath(language) {
  return path.join(__dirname, 'syntaxes', `${language}.tmLanguage.json`);
}

function grammarText(language) {
  return `${JSON.stringify(grammars[language], null, 2)}\n`;
}

module.exports = { routeGeneral, routeSections, train, routeHeaders, trainHeaders, grammars, grammarPath, grammarText };

if (require.main === module) {
  for (const language of Object.keys(grammars)) {
    fs.writeFileSync(grammarPath(language), grammarText(language));
    console.log(`wrote ${path.relative(process.cwd(), grammarPath(language))}`);
  }
}
