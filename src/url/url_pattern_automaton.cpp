// The regexp engine of URL patterns: the bodies the component builds (ASCII
// only, every class already a set of bytes) become a small automaton that is
// run breadth-first, all threads in step over the input, in priority order
// (the first thread to reach a state owns it). That gives the group spans of
// a backtracking JavaScript engine in time linear in the input. Lookaheads
// are answered per input position beforehand by one backward pass each.
#include <algorithm>
#include <array>
#include <cstdint>

#include "url/url_pattern_internal.hpp"

namespace veloria::url::pattern {

namespace {

// Bigger automata are refused: a counted repetition is written out, and the
// time per input byte grows with the automaton.
constexpr std::size_t kMaxInstructions = 20000;
// The parser and the compiler both recurse into each group body, so this bounds their stack use.
// The body of an outermost group is depth 1: 200 groups inside one another pass, one more is
// refused.
constexpr int kMaxNesting = 200;
// Limit for a single number inside braces. It lies far below kUnbounded, so a written count cannot
// be mistaken for "no maximum".
constexpr std::uint32_t kMaxCount = 100000;

enum class AssertKind : std::uint8_t { Begin, End, WordBoundary, NotWordBoundary, Look, NotLook };

// One node of the syntax tree. Children are indices into the node vector rather than pointers,
// because the vector grows while parsing and its elements move. Which of the fields count depends
// on the kind.
struct Node {
    enum class Kind : std::uint8_t { Empty, Bytes, Concat, Alternation, Repeat, Group, Assert, Look };
    Kind kind = Kind::Empty;
    std::vector<int> children;
    int set = -1;                // Bytes
    std::uint32_t min = 0, max = 0;  // Repeat; max kUnbounded for none
    bool greedy = true;
    int capture = -1;            // Group: reported group, or -1
    AssertKind assertion = AssertKind::Begin;
    bool negative = false;       // Look
};
constexpr std::uint32_t kUnbounded = UINT32_MAX;

using ByteSet = std::array<std::uint64_t, 4>;

// The four words hold 256 bits: the top two bits of the byte choose the word, the low six the bit
// in it. 'a' is 97, so it sits in word 1, bit 33.
bool has(const ByteSet& set, unsigned char b) { return (set[b >> 6] >> (b & 63)) & 1; }
// Both ends are included. The counter is wider than a byte so that the loop can end when hi is
// 255; a byte would wrap to 0 and the loop would not stop.
void add_range(ByteSet& set, unsigned lo, unsigned hi) {
    for (unsigned b = lo; b <= hi; ++b) set[b >> 6] |= std::uint64_t(1) << (b & 63);
}
// Setting bit 0x20 folds upper case onto lower, so one range test covers both: 'Q' (0x51) becomes
// 'q' (0x71). Bytes from 0x80 up are not word bytes.
bool is_word(unsigned char b) {
    return (b >= '0' && b <= '9') || ((b | 0x20) >= 'a' && (b | 0x20) <= 'z') || b == '_';
}
// Gives -1 for any other character, including the '\0' that peek() returns past the end, so a
// cut-off "\x4" fails as an invalid escape.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f') return (c | 0x20) - 'a' + 10;
    return -1;
}

// Reads the dialect the component and the translation write: literals,
// "\xHH", "\b", "\B", "^", "$", byte classes, "(", "(?:", "(?=", "(?!",
// "|", and greedy or lazy "*", "+", "?", "{n}", "{n,}", "{n,m}".
class Parser {
public:
    // The second argument lists the numbers of the groups whose spans the caller wants. A group's
    // place in that list, not its number, becomes its capture. The body and the list are referred
    // to, not copied, so they must outlive the parser.
    Parser(std::string_view body, const std::vector<int>& reported) : s_(body), reported_(reported) {}

    // Recursive descent through disjunction, alternative, term and quantifier; the result is the
    // index of the root node. At depth 0 the descent stops without error at the end of the body or
    // at a ')', so leftover text means a ')' that nothing opened.
    Result<int> run(std::vector<Node>& nodes, std::vector<ByteSet>& sets) {
        nodes_ = &nodes;
        sets_ = &sets;
        auto root = disjunction(0);
        if (!root) return root;
        if (i_ != s_.size()) return fail("unbalanced ')'");
        return root;
    }

private:
    Error fail(const std::string& why) const {
        return make_error("regular expression cannot be compiled: " + why);
    }
    bool at_end() const { return i_ >= s_.size(); }
    // Looking past the end gives '\0' instead of reading out of bounds. A real NUL byte looks the
    // same, which is why at_end() exists beside it.
    char peek(std::size_t ahead = 0) const { return i_ + ahead < s_.size() ? s_[i_ + ahead] : '\0'; }

    int add(Node node) {
        nodes_->push_back(std::move(node));
        return static_cast<int>(nodes_->size() - 1);
    }
    int add_set(const ByteSet& set) {
        sets_->push_back(set);
        Node n;
        n.kind = Node::Kind::Bytes;
        n.set = static_cast<int>(sets_->size() - 1);
        return add(std::move(n));
    }

    // The children keep their written order, which is their order of preference when matching. The
    // depth test stands here because each level of nesting passes through this method.
    Result<int> disjunction(int depth) {
        if (depth > kMaxNesting) return fail("nested too deeply");
        Node alt;
        alt.kind = Node::Kind::Alternation;
        for (;;) {
            auto a = alternative(depth);
            if (!a) return a;
            alt.children.push_back(a.value());
            if (peek() != '|' || at_end()) break;
            ++i_;
        }
        if (alt.children.size() == 1) return alt.children[0];
        return add(std::move(alt));
    }

    // Stops at '|', ')' or the end and leaves that character for the caller to judge. No terms at
    // all, as in "a|" or "()", give an Empty node, so the parent has a child index to store in
    // this case too.
    Result<int> alternative(int depth) {
        Node seq;
        seq.kind = Node::Kind::Concat;
        while (!at_end() && peek() != '|' && peek() != ')') {
            auto t = term(depth);
            if (!t) return t;
            seq.children.push_back(t.value());
        }
        if (seq.children.size() == 1) return seq.children[0];
        if (seq.children.empty()) return add(Node{});
        return add(std::move(seq));
    }

    Result<int> assertion(AssertKind kind) {
        Node n;
        n.kind = Node::Kind::Assert;
        n.assertion = kind;
        if (is_quantifier()) return fail("nothing to repeat");
        return add(std::move(n));
    }

    bool is_quantifier() const {
        char c = peek();
        return !at_end() && (c == '*' || c == '+' || c == '?' || c == '{');
    }

    // Reads an assertion, or an atom with its optional quantifier. Whatever consumes input becomes
    // a Bytes node, a plain 'a' being a set of one byte, so the later stages need to know a single
    // kind of consuming step.
    Result<int> term(int depth) {
        char c = peek();
        if (c == '^' || c == '$') {
            ++i_;
            return assertion(c == '^' ? AssertKind::Begin : AssertKind::End);
        }
        if (c == '\\' && (peek(1) == 'b' || peek(1) == 'B')) {
            i_ += 2;
            return assertion(s_[i_ - 1] == 'b' ? AssertKind::WordBoundary : AssertKind::NotWordBoundary);
        }
        int atom;
        if (c == '(') {
            ++i_;
            Node group;
            group.kind = Node::Kind::Group;
            bool look = false;
            if (peek() == '?') {
                char k = peek(1);
                if (k != ':' && k != '=' && k != '!') return fail("unknown group kind");
                i_ += 2;
                look = k != ':';
                group.kind = look ? Node::Kind::Look : Node::Kind::Group;
                group.negative = k == '!';
            } else {
                // Counted at the opening parenthesis, before the body is read, so an outer group
                // has a lower number than the groups inside it. "(a)(?:b)(c(d))" numbers its
                // groups 1, 2 and 3; with 1 and 2 reported, the second gets capture 1 and "(d)"
                // keeps -1.
                ++number_;
                auto found = std::find(reported_.begin(), reported_.end(), number_);
                if (found != reported_.end()) group.capture = static_cast<int>(found - reported_.begin());
            }
            auto body = disjunction(depth + 1);
            if (!body) return body;
            if (peek() != ')' || at_end()) return fail("missing ')'");
            ++i_;
            group.children.push_back(body.value());
            atom = add(std::move(group));
            if (look) {
                if (is_quantifier()) return fail("nothing to repeat");
                return atom;
            }
        } else if (c == '[') {
            ++i_;
            auto set = byte_class();
            if (!set) return set.error();
            atom = add_set(set.value());
        } else if (c == '*' || c == '+' || c == '?' || c == '{') {
            return fail("nothing to repeat");
        } else if (c == '.' || c == ']' || c == '}') {
            return fail(std::string("unexpected '") + c + "'");
        } else {
            auto b = single_byte();
            if (!b) return b.error();
            ByteSet set{};
            add_range(set, b.value(), b.value());
            atom = add_set(set);
        }
        return quantifier(atom);
    }

    // A byte at the cursor outside or inside a class: "\xHH", an escaped
    // punctuation character, or the character itself.
    Result<unsigned> single_byte() {
        if (at_end()) return fail("unexpected end");
        char c = s_[i_++];
        if (c != '\\') return static_cast<unsigned char>(c);
        if (at_end()) return fail("'\\' at end");
        char e = s_[i_++];
        if (e == 'x') {
            int hi = hex_digit(peek()), lo = hex_digit(peek(1));
            if (hi < 0 || lo < 0) return fail("invalid \\x escape");
            i_ += 2;
            return static_cast<unsigned>(hi * 16 + lo);
        }
        auto u = static_cast<unsigned char>(e);
        // Letters, digits and '_' after a backslash are refused, so "\d" or "\1" becomes an error
        // rather than a silent literal. The same holds for "\b" inside a class, since term()
        // handles it before this point only outside one.
        if (u < 0x80 && !is_word(u)) return u;
        return fail("unsupported escape");
    }

    // Entered with the cursor behind '[' and left with it behind ']'. "[]" gives the empty set,
    // which no byte matches; "[^]" gives the full one, as negation covers all 256 byte values.
    Result<ByteSet> byte_class() {
        ByteSet set{};
        bool negate = false;
        if (peek() == '^') {
            negate = true;
            ++i_;
        }
        while (!at_end() && peek() != ']') {
            auto lo = single_byte();
            if (!lo) return lo.error();
            unsigned hi = lo.value();
            // A '-' directly before ']' is an ordinary member, so "[a-]" holds 'a' and '-', while
            // "[a-c]" holds three letters.
            if (peek() == '-' && peek(1) != ']' && i_ + 1 < s_.size()) {
                ++i_;
                auto h = single_byte();
                if (!h) return h.error();
                hi = h.value();
                if (hi < lo.value()) return fail("class range out of order");
            }
            add_range(set, lo.value(), hi);
        }
        if (at_end()) return fail("unterminated class");
        ++i_;
        if (negate)
            for (auto& word : set) word = ~word;
        return set;
    }

    Result<std::uint32_t> count() {
        std::size_t start = i_;
        std::uint64_t value = 0;
        while (!at_end() && peek() >= '0' && peek() <= '9') {
            // Clamped to one above the limit at each digit, so a long run of digits cannot
            // overflow and still fails the test after the loop.
            value = std::min<std::uint64_t>(value * 10 + std::uint64_t(peek() - '0'), kMaxCount + 1);
            ++i_;
        }
        if (i_ == start) return fail("incomplete quantifier");
        if (value > kMaxCount) return fail("repetition count too large");
        return static_cast<std::uint32_t>(value);
    }

    // Wraps the atom in a Repeat node if a quantifier follows, otherwise hands it back unchanged.
    // "{3}" gives min and max 3, "{2,}" min 2 and no maximum, "{2,5}" min 2 and max 5. A '?'
    // behind it makes it lazy; one more quantifier, as in "a**", is an error.
    Result<int> quantifier(int atom) {
        if (!is_quantifier()) return atom;
        Node rep;
        rep.kind = Node::Kind::Repeat;
        char c = s_[i_++];
        if (c == '*') {
            rep.min = 0, rep.max = kUnbounded;
        } else if (c == '+') {
            rep.min = 1, rep.max = kUnbounded;
        } else if (c == '?') {
            rep.min = 0, rep.max = 1;
        } else {
            auto lo = count();
            if (!lo) return lo.error();
            rep.min = rep.max = lo.value();
            if (peek() == ',') {
                ++i_;
                rep.max = kUnbounded;
                if (peek() != '}') {
                    auto hi = count();
                    if (!hi) return hi.error();
                    if (hi.value() < lo.value()) return fail("numbers out of order in quantifier");
                    rep.max = hi.value();
                }
            }
            if (peek() != '}' || at_end()) return fail("incomplete quantifier");
            ++i_;
        }
        if (peek() == '?' && !at_end()) {
            ++i_;
            rep.greedy = false;
        }
        if (is_quantifier()) return fail("nothing to repeat");
        rep.children.push_back(atom);
        return add(std::move(rep));
    }

    std::string_view s_;
    const std::vector<int>& reported_;
    std::size_t i_ = 0;
    int number_ = 0;  // capturing groups so far, numbered as ECMAScript does
    std::vector<Node>* nodes_ = nullptr;
    std::vector<ByteSet>* sets_ = nullptr;
};

}  // namespace

// The compiled form is one flat array of instructions: the main program from index 0 to its Match,
// then the lookahead bodies. Byte consumes one input byte and Match ends a thread; the other
// operations move on without consuming anything.
struct Automaton::Program {
    enum class Op : std::uint8_t { Byte, Split, Jump, Save, Assert, Match };
    struct Inst {
        Op op;
        AssertKind assertion = AssertKind::Begin;  // Assert
        std::uint32_t next = 0;  // Split: the preferred branch
        std::uint32_t arg = 0;   // Byte: set; Split: other branch; Save: slot; Assert: lookahead
    };
    struct Lookahead {
        std::uint32_t start = 0, first = 0, end = 0;  // entry, and its own instructions [first, end)
    };

    std::vector<Inst> code;
    std::vector<ByteSet> sets;
    std::vector<Lookahead> lookaheads;
    std::size_t slots = 0;  // two per reported group
    bool has_word_assertions = false;
};

namespace {

using Program = Automaton::Program;
using Op = Program::Op;

// Walks the tree once and appends instructions; a target that lies ahead is patched when the code
// before it has been placed. pending_ runs parallel to the program's lookaheads: entry k is the
// root node of the body of lookahead k.
class Compiler {
public:
    Compiler(const std::vector<Node>& nodes, Program& program) : nodes_(nodes), p_(program) {}

    Result<void> run(int root) {
        if (auto r = emit(root, true); !r) return r;
        if (auto r = push({Op::Match}); !r) return r.error();
        // Each lookahead body after the main program (and after the bodies of
        // lookaheads that enclose it), ending in its own Match.
        for (std::size_t k = 0; k < pending_.size(); ++k) {
            // Emitting a body may meet inner lookaheads and append to both lists, so the entry is
            // looked up by index each time instead of being held by reference. An inner lookahead
            // therefore has a higher index than the one around it, which answer_lookaheads()
            // depends on.
            p_.lookaheads[k].start = p_.lookaheads[k].first = size();
            if (auto r = emit(pending_[k], false); !r) return r;
            if (auto r = push({Op::Match}); !r) return r.error();
            p_.lookaheads[k].end = size();
        }
        return {};
    }

private:
    std::uint32_t size() const { return static_cast<std::uint32_t>(p_.code.size()); }

    // Returns the index of the new instruction, or an error once the limit is reached.
    // Instructions other than Jump and Split are set to continue at the one behind them; for those
    // two the caller has to fill in the targets.
    Result<std::uint32_t> push(Program::Inst inst) {
        if (p_.code.size() >= kMaxInstructions)
            return make_error("regular expression cannot be compiled: it needs too many states");
        if (inst.op != Op::Jump && inst.op != Op::Split) inst.next = size() + 1;
        p_.code.push_back(inst);
        return size() - 1;
    }

    // Code for a node is entered at its first instruction and left at the index just behind its
    // last, so pieces can simply be placed one after another. Inside lookahead bodies capturing is
    // false: their backward pass yields a yes or no per position and records no spans.
    Result<void> emit(int index, bool capturing) {
        const Node& n = nodes_[static_cast<std::size_t>(index)];
        switch (n.kind) {
            case Node::Kind::Empty:
                return {};
            case Node::Kind::Bytes:
                if (auto r = push({Op::Byte, AssertKind::Begin, 0, std::uint32_t(n.set)}); !r) return r.error();
                return {};
            case Node::Kind::Concat:
                for (int child : n.children)
                    if (auto r = emit(child, capturing); !r) return r;
                return {};
            // "a|b" becomes 0 Split(1, 3), 1 Byte a, 2 Jump 4, 3 Byte b, where 4 is whatever
            // follows. The end is known only after the last alternative, so the jumps are
            // collected and patched together.
            case Node::Kind::Alternation: {
                std::vector<std::uint32_t> jumps;
                for (std::size_t i = 0; i < n.children.size(); ++i) {
                    std::uint32_t split = 0;
                    const bool last = i + 1 == n.children.size();
                    if (!last) {
                        auto s = push({Op::Split});
                        if (!s) return s.error();
                        split = s.value();
                        p_.code[split].next = split + 1;
                    }
                    if (auto r = emit(n.children[i], capturing); !r) return r;
                    if (!last) {
                        auto j = push({Op::Jump});
                        if (!j) return j.error();
                        jumps.push_back(j.value());
                        p_.code[split].arg = size();
                    }
                }
                for (std::uint32_t j : jumps) p_.code[j].next = size();
                return {};
            }
            case Node::Kind::Group: {
                // Capture c owns slot 2c for its start and 2c + 1 for its end. When a repetition
                // writes a group out several times, the copies share these slots, so the last copy
                // that ran decides the span.
                const bool save = capturing && n.capture >= 0;
                const auto slot = std::uint32_t(2 * n.capture);
                if (save)
                    if (auto r = push({Op::Save, AssertKind::Begin, 0, slot}); !r) return r.error();
                if (auto r = emit(n.children[0], capturing); !r) return r;
                if (save)
                    if (auto r = push({Op::Save, AssertKind::Begin, 0, slot + 1}); !r) return r.error();
                return {};
            }
            case Node::Kind::Assert:
                if (n.assertion == AssertKind::WordBoundary || n.assertion == AssertKind::NotWordBoundary)
                    p_.has_word_assertions = true;
                if (auto r = push({Op::Assert, n.assertion}); !r) return r.error();
                return {};
            // Only an Assert carrying the lookahead's index is placed here; the body is queued for
            // run(). A lookahead inside a written-out repetition gets an entry of its own for each
            // copy.
            case Node::Kind::Look: {
                auto id = std::uint32_t(p_.lookaheads.size());
                p_.lookaheads.emplace_back();
                pending_.push_back(n.children[0]);
                auto kind = n.negative ? AssertKind::NotLook : AssertKind::Look;
                if (auto r = push({Op::Assert, kind, 0, id}); !r) return r.error();
                return {};
            }
            case Node::Kind::Repeat:
                return repeat(n, capturing);
        }
        return {};
    }

    // Writes the body out min times, then the optional rest. "a+" gives Byte, Split, Byte and a
    // Jump back to the Split; "a{2,4}" gives Byte, Byte, Split, Byte, Split, Byte, with both
    // splits leaving to the end. Code size thus follows the counts, and nested counts multiply.
    Result<void> repeat(const Node& n, bool capturing) {
        for (std::uint32_t i = 0; i < n.min; ++i)
            if (auto r = emit(n.children[0], capturing); !r) return r;
        if (n.max == kUnbounded) {
            auto loop = push({Op::Split});
            if (!loop) return loop.error();
            if (auto r = emit(n.children[0], capturing); !r) return r;
            auto back = push({Op::Jump});
            if (!back) return back.error();
            p_.code[back.value()].next = loop.value();
            branch(loop.value(), loop.value() + 1, size(), n.greedy);
            return {};
        }
        // Up to max - min more, each one only after the one before.
        std::vector<std::uint32_t> splits;
        for (std::uint32_t i = n.min; i < n.max; ++i) {
            auto s = push({Op::Split});
            if (!s) return s.error();
            splits.push_back(s.value());
            if (auto r = emit(n.children[0], capturing); !r) return r;
        }
        for (std::uint32_t s : splits) branch(s, s + 1, size(), n.greedy);
        return {};
    }

    // Threads follow next before arg, so swapping the two targets is all that separates greedy
    // from lazy. The accepted inputs stay the same; the group spans may differ.
    void branch(std::uint32_t split, std::uint32_t body, std::uint32_t exit, bool greedy) {
        p_.code[split].next = greedy ? body : exit;
        p_.code[split].arg = greedy ? exit : body;
    }

    const std::vector<Node>& nodes_;
    Program& p_;
    std::vector<int> pending_;
};

// Per match: the input, the answers of the lookaheads per position, and the
// thread lists.
class Run {
public:
    // Without capture a thread carries no slots and Save instructions are passed over, which
    // spares the copying when only yes or no is asked.
    Run(const Program& p, std::string_view input, bool capture)
        : p_(p), in_(input), slots_(capture ? p.slots : 0) {}

    // The whole input has to match: a thread that reaches Match early is dropped at the next byte,
    // as only Byte instructions survive a step. Lookaheads are answered first because add()
    // already consults them at position 0. On failure spans is left as it was.
    bool execute(std::vector<std::size_t>* spans) {
        answer_lookaheads();
        const std::size_t m = p_.code.size();
        mark_.assign(m, 0);
        List current{{}, {}}, next{{}, {}};
        // Within one position an instruction enters a list at most once, so m entries are enough.
        current.pcs.reserve(m);
        next.pcs.reserve(m);
        scratch_.assign(slots_, kUnset);
        add(current, 0, 0);
        for (std::size_t pos = 0; pos < in_.size() && !current.pcs.empty(); ++pos) {
            next.pcs.clear();
            next.caps.clear();
            // A new stamp unmarks all instructions at once without clearing mark_. The add() calls
            // for one position share it, and that is how an earlier thread keeps a later one out
            // of the same state.
            ++stamp_;
            const auto b = static_cast<unsigned char>(in_[pos]);
            for (std::size_t t = 0; t < current.pcs.size(); ++t) {
                const auto& inst = p_.code[current.pcs[t]];
                if (inst.op != Op::Byte || !has(p_.sets[inst.arg], b)) continue;
                std::copy_n(current.caps.begin() + std::ptrdiff_t(t * slots_), slots_, scratch_.begin());
                add(next, inst.next, pos + 1);
            }
            std::swap(current, next);
        }
        // Threads still waiting for a byte after the last one have failed; the thread at Match
        // holds the preferred spans.
        for (std::size_t t = 0; t < current.pcs.size(); ++t) {
            if (p_.code[current.pcs[t]].op != Op::Match) continue;
            if (spans)
                spans->assign(current.caps.begin() + std::ptrdiff_t(t * slots_),
                              current.caps.begin() + std::ptrdiff_t((t + 1) * slots_));
            return true;
        }
        return false;
    }

    static constexpr std::size_t kUnset = static_cast<std::size_t>(-1);

private:
    struct List {
        std::vector<std::uint32_t> pcs;  // Byte and Match threads, in priority order
        std::vector<std::size_t> caps;   // slots_ per thread
    };
    struct Frame {
        std::uint32_t pc;
        std::uint32_t slot;  // restore frame when pc is kRestore
        std::size_t value;
    };
    static constexpr std::uint32_t kRestore = UINT32_MAX;

    bool word_at(std::size_t pos) const {
        return pos < in_.size() && is_word(static_cast<unsigned char>(in_[pos]));
    }

    bool holds(const Program::Inst& inst, std::size_t pos) const {
        switch (inst.assertion) {
            case AssertKind::Begin: return pos == 0;
            case AssertKind::End: return pos == in_.size();
            case AssertKind::WordBoundary:
            case AssertKind::NotWordBoundary: {
                // Outside the input counts as a non-word byte on both sides. In "ab-" positions 0
                // and 2 are boundaries, while 1 and 3 are not.
                const bool boundary = (pos > 0 && word_at(pos - 1)) != word_at(pos);
                return boundary == (inst.assertion == AssertKind::WordBoundary);
            }
            case AssertKind::Look:
            case AssertKind::NotLook:
                return (look_[inst.arg][pos] != 0) == (inst.assertion == AssertKind::Look);
        }
        return false;
    }

    // Follows the empty moves from `pc` at `pos` in priority order with the
    // groups in scratch_, and queues the threads that reach a byte or the end.
    void add(List& list, std::uint32_t start, std::size_t pos) {
        // The added 1 keeps the first stamp above 0, the value a fresh mark_ is filled with, so
        // nothing looks visited at the start.
        const std::size_t stamp = stamp_ + 1;
        stack_.clear();
        stack_.push_back({start, 0, 0});
        while (!stack_.empty()) {
            Frame f = stack_.back();
            stack_.pop_back();
            if (f.pc == kRestore) {
                scratch_[f.slot] = f.value;
                continue;
            }
            std::uint32_t pc = f.pc;
            for (;;) {
                // This test also ends loops that consume nothing: in "(?:a*)*" the jump back meets
                // the outer Split already marked and stops there.
                if (mark_[pc] == stamp) break;
                mark_[pc] = stamp;
                const auto& inst = p_.code[pc];
                if (inst.op == Op::Jump) {
                    pc = inst.next;
                } else if (inst.op == Op::Split) {
                    // The other branch waits on the stack until the preferred one has been
                    // followed to its end. Threads therefore enter the list in the order in which
                    // a backtracking engine would try them.
                    stack_.push_back({inst.arg, 0, 0});
                    pc = inst.next;
                } else if (inst.op == Op::Save) {
                    if (inst.arg < slots_) {
                        // The restore frame lies above the branches pushed before this Save and
                        // below those pushed after it. Branches that split off later see the new
                        // position, while older ones find the previous value again.
                        stack_.push_back({kRestore, inst.arg, scratch_[inst.arg]});
                        scratch_[inst.arg] = pos;
                    }
                    pc = inst.next;
                } else if (inst.op == Op::Assert) {
                    if (!holds(inst, pos)) break;
                    pc = inst.next;
                } else {
                    list.pcs.push_back(pc);
                    list.caps.insert(list.caps.end(), scratch_.begin(), scratch_.end());
                    break;
                }
            }
        }
    }

    // Whether each lookahead's body matches some prefix of the input from
    // each position: walked backwards, the set of its instructions from which
    // the body's end can be reached, position by position. Inner lookaheads
    // come later in the list and are answered first.
    void answer_lookaheads() {
        look_.assign(p_.lookaheads.size(), {});
        for (std::size_t k = p_.lookaheads.size(); k-- > 0;) {
            const auto& look = p_.lookaheads[k];
            const std::uint32_t first = look.first, count = look.end - look.first;
            // Empty-move predecessors of each instruction of the body.
            std::vector<std::vector<std::uint32_t>> before(count);
            // The edges are stored reversed, because the pass asks from where Match can be
            // reached. Byte is left out since it leads to the next position, not to this one. No
            // target leaves the body, so subtracting first gives a valid index.
            for (std::uint32_t pc = first; pc < look.end; ++pc) {
                const auto& inst = p_.code[pc];
                if (inst.op == Op::Jump || inst.op == Op::Save || inst.op == Op::Assert ||
                    inst.op == Op::Split)
                    before[inst.next - first].push_back(pc);
                if (inst.op == Op::Split) before[inst.arg - first].push_back(pc);
            }
            std::vector<std::uint8_t> live(count), later(count);
            std::vector<std::uint32_t> work;
            auto& answers = look_[k];
            answers.assign(in_.size() + 1, 0);
            // Begins one past the last byte, as a body may match empty there; later holds the set
            // for the position behind, all zero at first. For the body "a" over "ba": at 2 only
            // Match is live, at 1 the 'a' leads to it and the answer is 1, at 0 the 'b' does not
            // fit and the answer is 0.
            for (std::size_t pos = in_.size() + 1; pos-- > 0;) {
                std::fill(live.begin(), live.end(), 0);
                work.clear();
                auto reach = [&](std::uint32_t pc) {
                    if (!live[pc - first]) live[pc - first] = 1, work.push_back(pc);
                };
                for (std::uint32_t pc = first; pc < look.end; ++pc) {
                    const auto& inst = p_.code[pc];
                    // Match is live at each position, which lets the body end anywhere in the
                    // input rather than only at its end.
                    if (inst.op == Op::Match) {
                        reach(pc);
                    } else if (inst.op == Op::Byte && pos < in_.size() &&
                               has(p_.sets[inst.arg], static_cast<unsigned char>(in_[pos])) &&
                               later[inst.next - first]) {
                        reach(pc);
                    }
                }
                while (!work.empty()) {
                    std::uint32_t pc = work.back();
                    work.pop_back();
                    for (std::uint32_t from : before[pc - first]) {
                        const auto& inst = p_.code[from];
                        // An assertion passes reachability back only at positions where it holds;
                        // one that fails here may still hold at another position, so it is tested
                        // anew each time.
                        if (inst.op == Op::Assert && !holds(inst, pos)) continue;
                        reach(from);
                    }
                }
                answers[pos] = live[look.start - first];
                std::swap(live, later);
            }
        }
    }

    const Program& p_;
    std::string_view in_;
    std::size_t slots_;
    std::vector<std::size_t> scratch_;
    std::vector<std::size_t> mark_;
    std::size_t stamp_ = 0;
    std::vector<Frame> stack_;
    std::vector<std::vector<std::uint8_t>> look_;
};

}  // namespace

Automaton::Automaton() = default;
Automaton::Automaton(Automaton&&) noexcept = default;
Automaton& Automaton::operator=(Automaton&&) noexcept = default;
Automaton::~Automaton() = default;

// The parser writes the byte sets straight into the program, since nodes and instructions name
// them by index; the tree itself is dropped after compiling. The order of the reported numbers
// fixes the order of the spans that match() returns.
Result<Automaton> Automaton::compile(std::string_view body, const std::vector<int>& reported) {
    auto program = std::make_shared<Program>();
    std::vector<Node> nodes;
    auto root = Parser(body, reported).run(nodes, program->sets);
    if (!root) return root.error();
    program->slots = 2 * reported.size();
    if (auto r = Compiler(nodes, *program).run(root.value()); !r) return r.error();
    Automaton a;
    a.program_ = std::move(program);
    return a;
}

// An automaton without a program, such as a default-constructed one, matches nothing.
bool Automaton::matches(std::string_view input) const {
    return program_ && Run(*program_, input, false).execute(nullptr);
}

// Spans are start and end offsets into the input, the end excluded. A group that took no part is
// nullopt, unlike one that matched empty, such as 2 to 2. With both groups of "(a)|(b)" reported,
// "b" gives nullopt and then 0 to 1.
std::optional<std::vector<Automaton::Span>> Automaton::match(std::string_view input) const {
    if (!program_) return std::nullopt;
    std::vector<std::size_t> slots;
    if (!Run(*program_, input, true).execute(&slots)) return std::nullopt;
    std::vector<Span> spans;
    spans.reserve(slots.size() / 2);
    for (std::size_t i = 0; i + 1 < slots.size(); i += 2) {
        if (slots[i] == Run::kUnset || slots[i + 1] == Run::kUnset)
            spans.push_back(std::nullopt);
        else
            spans.push_back(std::pair{slots[i], slots[i + 1]});
    }
    return spans;
}

// Counts the instructions of the lookahead bodies too.
std::size_t Automaton::size() const { return program_ ? program_->code.size() : 0; }

}  // namespace veloria::url::pattern
