// Differential check of the regexp translation used by URL patterns: random
// regexp bodies (fixed seed) go through our translation and std::regex, and
// through JavaScript's own RegExp with the `v` flag (plus `i`), on random
// ASCII inputs. Whatever we accept must be valid JavaScript and match the
// same inputs the same way; refusing is allowed (and counted).
// Usage: node url_pattern_regexp_vs_node.js <path to regexp_oracle>
'use strict';
const { execFileSync } = require('node:child_process');

try {
  new RegExp('[\\d--[5]]', 'v');
} catch {
  console.log('SKIP: this node has no RegExp v flag');
  process.exit(77);
}

let seed = 12345;
const rnd = (n) => {
  seed = (seed * 1103515245 + 12345) & 0x7fffffff;
  return seed % n;
};
const atoms = [
  'a', 'b', 'A', 'B', 'k', 'K', 's', '.', '\\d', '\\w', '\\W', '\\s', '[ab]', '[^a]', '[a-c]',
  '[\\d--[5-9]]', '[\\w&&[^_]]', '[[a-z]--b]', '(?:a|b)', '(?:ab)', '(?=a)', '(?!b)', '\\b', '^', '$',
  '\\u212A', '\\x41', '[A-Z]', '-', '[-]', '[a\\-z]', '(?<n>a)', 'a|', '\\u017F', '[\\u212A]',
  '[^\\W]', '{', '}', '[!!]', '[a-]', 'x{2}', '\\cJ', '\\0', '\\/', '[\\b]', '(', ')', '*', '+', '?',
  '{1,2}', '??', '*?', '(?:a*)', '(?:a?b?)', '(?:)', '(?:a|)', '(?:[ab]+)', '(?:a(?:b|c)*)',
  '[^]', '[]', '\\u{6B}', '(?<=a)', '\\1', '\\p{L}', '[\\q{a}]',
];
const modifiers = ['', '', '', '*', '+', '?', '{2}', '{1,3}', '*?', '+?', '{0,1}'];
const alphabet = 'abABkKs_-0359 z/%';

const cases = [];
const lines = [];
for (let i = 0; i < 6000; i++) {
  let body = '';
  for (let k = 1 + rnd(4); k > 0; k--) body += atoms[rnd(atoms.length)] + modifiers[rnd(modifiers.length)];
  const ignoreCase = rnd(2) === 1;
  const inputs = [];
  for (let k = 0; k < 8; k++) {
    let s = '';
    for (let j = rnd(6); j > 0; j--) s += alphabet[rnd(alphabet.length)];
    inputs.push(s);
  }
  cases.push({ body, ignoreCase, inputs });
  lines.push((ignoreCase ? 'i ' : 'n ') + body, ...inputs, '.');
}

const ours = execFileSync(process.argv[2], { input: lines.join('\n') + '\n' })
  .toString().trimEnd().split('\n');
if (ours.length !== cases.length) {
  console.error(`oracle answered ${ours.length} of ${cases.length} cases`);
  process.exit(1);
}

let compared = 0, refused = 0;
const problems = [];
cases.forEach((c, i) => {
  let js = null;
  try {
    js = new RegExp('^(' + c.body + ')$', c.ignoreCase ? 'vi' : 'v');
  } catch {
    if (!ours[i].startsWith('ERR')) problems.push(`accepted, but JavaScript rejects: /${c.body}/`);
    return;
  }
  if (ours[i].startsWith('ERR')) {
    refused++;
    return;
  }
  compared++;
  const want = ['OK', ...c.inputs.map((s) => {
    const m = js.exec(s);
    return m ? String(m[1].length) : '-';
  })].join(' ');
  if (want !== ours[i]) {
    problems.push(`/${c.body}/${c.ignoreCase ? 'i' : ''} on ${JSON.stringify(c.inputs)}: ` +
                  `JavaScript ${want}, ours ${ours[i]}`);
  }
});

console.log(`compared ${compared}, refused ${refused}, problems ${problems.length}`);
if (problems.length) {
  console.error(problems.slice(0, 20).join('\n'));
  process.exit(1);
}
if (compared < cases.length / 3) {
  console.error('too few cases were comparable; the generator has drifted');
  process.exit(1);
}
