// The declarations and the page scripts name the same members: every member
// path of window.veloriaShell that the scripts define is declared in
// types/veloria-shell.d.ts and used by the sample page, and every declared
// member exists. Objects handed out by getCurrent*() are walked too.
//   node api_members.mjs <path of the typescript package>
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { createPage, hostScripts, readSource } from '../scripts/harness.mjs';

const ts = createRequire(import.meta.url)(process.argv[2]);
const root = new URL('../../', import.meta.url);
const declarations = new URL('types/veloria-shell.d.ts', root).pathname;
const sample = readSource('tests/types/sample_page.ts');

// Helpers the menu item classes use among themselves; reachable on the
// prototype but not part of the page API, so not declared.
const itemInternals = new Set(['options', 'bind', 'call']);

// Member paths of the live object, e.g. "app.getName", "window.getCurrentWindow().close".
function runtimeMembers() {
  const page = createPage().load(hostScripts());
  const paths = new Set();
  const walk = (value, prefix) => {
    for (const key of Object.keys(value)) {
      const member = value[key];
      const path = prefix ? `${prefix}.${key}` : key;
      paths.add(path);
      if (typeof member === 'function' && /^[A-Z]/.test(key)) {
        // A class: its static members, then what its instances have.
        for (const name of Object.getOwnPropertyNames(member)) {
          if (!['length', 'name', 'prototype'].includes(name)) paths.add(`${path}.${name}`);
        }
        // Instance members include what a base class gives (menu items share one).
        for (let proto = member.prototype; Object.getPrototypeOf(proto) !== null; proto = Object.getPrototypeOf(proto)) {
          for (const name of Object.getOwnPropertyNames(proto)) {
            if (name !== 'constructor' && !itemInternals.has(name)) paths.add(`${path}#${name}`);
          }
        }
      } else if (typeof member === 'function' && /^getCurrent/.test(key) && member.length === 0) {
        walk(member(), `${path}()`);
      } else if (member !== null && typeof member === 'object') {
        walk(member, path);
      }
    }
  };
  walk(page.window.veloriaShell, '');
  return paths;
}

// The same paths from the declared type of window.veloriaShell.
function declaredMembers() {
  const program = ts.createProgram([declarations], { strict: true, noEmit: true, types: [], lib: ['lib.es2022.d.ts', 'lib.dom.d.ts'] });
  const problems = ts.getPreEmitDiagnostics(program);
  assert.equal(problems.length, 0, ts.formatDiagnostics(problems, {
    getCanonicalFileName: (f) => f, getCurrentDirectory: () => '.', getNewLine: () => '\n',
  }));
  const checker = program.getTypeChecker();
  const file = program.getSourceFile(declarations);
  let shell;
  const find = (node) => {
    if (ts.isInterfaceDeclaration(node) && node.name.text === 'VeloriaShell') shell = node;
    ts.forEachChild(node, find);
  };
  find(file);
  assert.ok(shell, 'interface VeloriaShell is declared');
  const paths = new Set();
  const walk = (type, prefix, depth) => {
    for (const symbol of checker.getPropertiesOfType(type)) {
      const path = prefix ? `${prefix}.${symbol.name}` : symbol.name;
      paths.add(path);
      const memberType = checker.getTypeOfSymbolAtLocation(symbol, shell);
      const calls = memberType.getCallSignatures();
      const constructs = memberType.getConstructSignatures();
      if (constructs.length > 0) {
        for (const member of checker.getPropertiesOfType(memberType)) {
          if (member.name !== 'prototype') paths.add(`${path}.${member.name}`);
        }
        const instance = checker.getReturnTypeOfSignature(constructs[0]);
        for (const member of checker.getPropertiesOfType(instance)) paths.add(`${path}#${member.name}`);
      } else if (calls.length > 0) {
        if (/^getCurrent/.test(symbol.name) && depth < 4) walk(checker.getReturnTypeOfSignature(calls[0]), `${path}()`, depth + 1);
      } else if (memberType.flags & ts.TypeFlags.Object && depth < 4) {
        walk(memberType, path, depth + 1);
      }
    }
  };
  walk(checker.getDeclaredTypeOfSymbol(checker.getSymbolAtLocation(shell.name)), '', 0);
  return paths;
}

const runtime = runtimeMembers();
const declared = declaredMembers();
const missing = [...runtime].filter((p) => !declared.has(p));
const extra = [...declared].filter((p) => !runtime.has(p));
assert.deepEqual(missing, [], 'defined by the page scripts but not declared');
assert.deepEqual(extra, [], 'declared but not defined by the page scripts');

// The sample page names every member (tsc has checked how it uses them).
const unused = [...runtime].filter((p) => !new RegExp(`\\.${p.split(/[.#]/).pop()}\\b`).test(sample));
assert.deepEqual(unused, [], 'members the sample page never uses');
console.log(`${runtime.size} members of window.veloriaShell: declared, defined and used by the sample page`);
