// Collects every text a page's call can be rejected with from the sources:
// the arguments of the C++ constructs that make a refusal or error answer,
// and the rejections the page scripts make themselves. A part that is not a
// string literal becomes a <placeholder> named after the expression.
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join, relative } from 'node:path';

// Where a call's answer can come from. platform/ only ever stops the process.
const cppFolders = ['src/host'];
// platform/ and the set-up of the engine only ever stop the client at start.
const cppSkip = [/^src\/host\/platform\//, /web_environment\.cpp$/, /webview2_environment\.cpp$/,
  /random_source\.cpp$/, /webview2_wait\.cpp$/];
const cppForms = [
  /\bmake_error\(/g,
  /\bCallFailure\{\s*\d+\s*,/g,
  /\bunreadable\(/g,
  /RelayAnswer::Kind::Unreadable\s*,/g,
  /\bfail_scheme_request\([^,()]*,/g,
];
// Helpers that return a refusal text for make_error to carry.
const cppTextHelper = /std::string\s+(not_found|\w*_text|\w*_message)\([^)]*\)\s*(const\s*)?\{/g;
const jsFiles = ['src/host/scripts/bridge.js', 'src/host/scripts/invoke.js',
  'src/host/scripts/relay.js', 'src/host/scripts/menu_api.js', 'src/host/scripts/page_api.js'];
const jsForms = [/new TypeError(?:Class)?\(/g, /runCallback\(\s*(?:call\.)?error\s*,/g];

function files(folder, root) {
  const out = [];
  for (const name of readdirSync(join(root, folder)).sort()) {
    const path = join(folder, name);
    if (statSync(join(root, path)).isDirectory()) out.push(...files(path, root));
    else if (/\.(cpp|hpp)$/.test(name)) out.push(path);
  }
  return out;
}

// The text from `start` to the bracket that closes the construct (depth 0),
// skipping string and character literals and comments.
function argumentText(source, start) {
  let depth = 0;
  for (let i = start; i < source.length; i++) {
    const c = source[i];
    if (c === '"' || c === "'" || c === '`') {
      for (i++; i < source.length && source[i] !== c; i++) if (source[i] === '\\') i++;
    } else if (c === '/' && source[i + 1] === '/') {
      while (i < source.length && source[i] !== '\n') i++;
    } else if ('([{'.includes(c)) {
      depth++;
    } else if (')]}'.includes(c)) {
      if (depth === 0) return source.slice(start, i);
      depth--;
    } else if ((c === ';' || c === ',') && depth === 0) {
      return source.slice(start, i);
    }
  }
  return source.slice(start);
}

// Top-level parts of a "+" concatenation.
function parts(expression) {
  const out = [];
  let depth = 0;
  let current = '';
  for (let i = 0; i < expression.length; i++) {
    const c = expression[i];
    if (c === '"' || c === "'" || c === '`') {
      const begin = i;
      for (i++; i < expression.length && expression[i] !== c; i++) if (expression[i] === '\\') i++;
      current += expression.slice(begin, i + 1);
      continue;
    }
    if ('([{'.includes(c)) depth++;
    if (')]}'.includes(c)) depth--;
    if (c === '+' && depth === 0) {
      out.push(current.trim());
      current = '';
    } else {
      current += c;
    }
  }
  out.push(current.trim());
  return out;
}

const unescape = (text) => text.replace(/\\(.)/g, (_, c) => ({ n: '\n', t: '\t' }[c] ?? c));

// Adjacent literals ("a" "b") and std::string("...") wrappers count as literal text.
function literal(part) {
  const bare = part.replace(/^std::string(?:_view)?\((.*)\)$/s, '$1').trim();
  const pieces = [...bare.matchAll(/"((?:[^"\\]|\\.)*)"|'((?:[^'\\]|\\.)*)'/g)];
  if (pieces.length === 0) return null;
  const rest = bare.replace(/"((?:[^"\\]|\\.)*)"|'((?:[^'\\]|\\.)*)'/g, '').trim();
  if (rest !== '') return null;
  return pieces.map((m) => unescape(m[1] ?? m[2])).join('');
}

function placeholder(part) {
  if (/\.message\b|\bmessage\(\)|\bString\(\s*(error|failure)\s*\)|toText\(/.test(part)) return '<reason>';
  const names = part.match(/[A-Za-z_][A-Za-z0-9_]*/g) ?? [];
  const skip = new Set(['std', 'string', 'string_view', 'to_string', 'c_str', 'get', 'value', 'at',
    'static_cast', 'size_t', 'uint64_t', 'int', 'String', 'str', 'data', 'value_or']);
  const name = names.filter((n) => !skip.has(n)).pop() ?? 'value';
  const words = name.replace(/_+$/, '').replace(/^k(?=[A-Z])/, '').replace(/([a-z0-9])([A-Z])/g, '$1 $2').replace(/_/g, ' ').toLowerCase();
  return `<${words}>`;
}

// The expression's alternatives: both branches of a top-level `a ? b : c`.
function alternatives(expression) {
  let depth = 0;
  let question = -1;
  for (let i = 0; i < expression.length; i++) {
    const c = expression[i];
    if (c === '"' || c === "'" || c === '`') {
      for (i++; i < expression.length && expression[i] !== c; i++) if (expression[i] === '\\') i++;
    } else if ('([{'.includes(c)) depth++;
    else if (')]}'.includes(c)) depth--;
    else if (depth === 0 && c === '?' && question < 0) question = i;
    else if (depth === 0 && c === ':' && question >= 0 && expression[i + 1] !== ':' && expression[i - 1] !== ':') {
      return [expression.slice(question + 1, i), ...alternatives(expression.slice(i + 1))];
    }
  }
  return [expression];
}

function templates(expression) {
  return alternatives(expression).map(template).filter((t) => t !== null && t.trim() !== '');
}

function template(expression) {
  const pieces = parts(expression);
  const texts = pieces.map(literal);
  if (texts.every((t) => t === null)) return null;  // passes on a text made elsewhere
  return pieces.map((p, i) => texts[i] ?? placeholder(p)).join('');
}

function collect(root, path, source, forms, found) {
  for (const form of forms) {
    for (const match of source.matchAll(form)) {
      for (const text of templates(argumentText(source, match.index + match[0].length))) {
        (found.get(text) ?? found.set(text, new Set()).get(text)).add(path);
      }
    }
  }
}

export function errorTexts(root) {
  const found = new Map();
  for (const folder of cppFolders) {
    for (const path of files(folder, root)) {
      if (cppSkip.some((r) => r.test(path))) continue;
      const source = readFileSync(join(root, path), 'utf8');
      collect(root, path, source, cppForms, found);
      for (const helper of source.matchAll(cppTextHelper)) {
        const body = argumentText(source, helper.index + helper[0].length);
        for (const ret of body.matchAll(/\breturn\s+/g)) {
          for (const text of templates(argumentText(body, ret.index + ret[0].length))) {
            (found.get(text) ?? found.set(text, new Set()).get(text)).add(path);
          }
        }
      }
    }
  }
  for (const path of jsFiles) collect(root, path, readFileSync(join(root, path), 'utf8'), jsForms, found);
  return [...found].map(([text, where]) => ({ text, where: [...where].sort() }))
    .sort((a, b) => a.text.localeCompare(b.text, 'en'));
}

const cell = (text) => '`` ' + text.replace(/\|/g, '\\|').replace(/\n/g, ' ') + ' ``';
const area = (path) => path.replace(/^src\/host\//, '').replace(/\.(cpp|hpp|js)$/, '');

export function errorTable(root) {
  const rows = errorTexts(root).map(({ text, where }) =>
    `| ${cell(text)} | ${where.map(area).join(', ')} |`);
  return `# Every text a page call can be rejected with

Generated by \`scripts/update-page-api-files\` from the sources; a test fails
when it no longer matches them. Do not edit: change the texts in the code and
run the script.

A call's promise rejects with one of these strings (the \`TypeError\` texts
reject with a \`TypeError\` carrying that message). \`<...>\` stands for a part
filled in when the call fails: an argument's name or value, a number, a label,
or \`<reason>\`, the operating system's or engine's own words. *Where* names
the source under \`src/host/\` that makes the text: \`commands/<group>\` for the
commands of \`plugin:<group>\`, \`bridge/\` for every call, \`scripts/\` for the
page scripts, \`gtk/\` and \`windows/\` for one platform only.
[page-api.md](page-api.md) says, member by member, when each one comes.

| Text | Where |
|---|---|
${rows.join('\n')}
`;
}
