// Kind names, Type equality and hashing, the non-recursive copy and
// destruction of expressions, and their allocation.
#include "front/ast.h"

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

// Under AddressSanitizer a slot of the expression pool is poisoned while it
// is free, so a use of an expression after its free is still caught (until
// the slot is handed out again).
#if defined(__SANITIZE_ADDRESS__)
#define VYR_POISON_FREE_SLOTS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VYR_POISON_FREE_SLOTS 1
#endif
#endif

#ifdef VYR_POISON_FREE_SLOTS
#include <sanitizer/asan_interface.h>
#define VYR_POISON(at, size) ASAN_POISON_MEMORY_REGION(at, size)
#define VYR_UNPOISON(at, size) ASAN_UNPOISON_MEMORY_REGION(at, size)
#else
#define VYR_POISON(at, size) ((void)(at), (void)(size))
#define VYR_UNPOISON(at, size) ((void)(at), (void)(size))
#endif

namespace vyr::front {

// ---------------------------------------------------------------- kind names

#define VYR_NAME_ENTRY(name) #name,
const char* kind_name(TypeKind kind) {
    static const char* const names[] = {
#define VYR_TYPE_KIND(name) VYR_NAME_ENTRY(name)
#include "front/ast_kinds.def"
    };
    return names[static_cast<int>(kind)];
}
const char* kind_name(LiteralKind kind) {
    static const char* const names[] = {
#define VYR_LITERAL_KIND(name) VYR_NAME_ENTRY(name)
#include "front/ast_kinds.def"
    };
    return names[static_cast<int>(kind)];
}
const char* kind_name(PatternKind kind) {
    static const char* const names[] = {
#define VYR_PATTERN_KIND(name) VYR_NAME_ENTRY(name)
#include "front/ast_kinds.def"
    };
    return names[static_cast<int>(kind)];
}
const char* kind_name(ExprKind kind) {
    static const char* const names[] = {
#define VYR_EXPR_KIND(name) VYR_NAME_ENTRY(name)
#include "front/ast_kinds.def"
    };
    return names[static_cast<int>(kind)];
}
const char* kind_name(StmtKind kind) {
    static const char* const names[] = {
#define VYR_STMT_KIND(name) VYR_NAME_ENTRY(name)
#include "front/ast_kinds.def"
    };
    return names[static_cast<int>(kind)];
}
const char* kind_name(ItemKind kind) {
    static const char* const names[] = {
#define VYR_ITEM_KIND(name) VYR_NAME_ENTRY(name)
#include "front/ast_kinds.def"
    };
    return names[static_cast<int>(kind)];
}
const char* kind_name(BinOp op) {
    static const char* const names[] = {
#define VYR_BINOP(name, text) VYR_NAME_ENTRY(name)
#include "front/ast_kinds.def"
    };
    return names[static_cast<int>(op)];
}
const char* kind_name(UnaryOp op) {
    static const char* const names[] = {
#define VYR_UNARYOP(name, text) VYR_NAME_ENTRY(name)
#include "front/ast_kinds.def"
    };
    return names[static_cast<int>(op)];
}
#undef VYR_NAME_ENTRY

const char* op_text(BinOp op) {
    static const char* const texts[] = {
#define VYR_BINOP(name, text) text,
#include "front/ast_kinds.def"
    };
    return texts[static_cast<int>(op)];
}
const char* op_text(UnaryOp op) {
    static const char* const texts[] = {
#define VYR_UNARYOP(name, text) text,
#include "front/ast_kinds.def"
    };
    return texts[static_cast<int>(op)];
}

// ---------------------------------------------------------------------- Type

namespace {

template <class... Fs>
struct Overload : Fs... {
    using Fs::operator()...;
};
template <class... Fs>
Overload(Fs...) -> Overload<Fs...>;

bool same_list(const std::vector<Type>& a, const std::vector<Type>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i])) return false;
    return true;
}

bool same_box(const Box<Type>& a, const Box<Type>& b) {
    if (!a || !b) return !a && !b;
    return *a == *b;
}

std::size_t mix(std::size_t seed, std::size_t value) {
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

std::size_t hash_box(const Box<Type>& box) {
    return box ? hash_type(*box) : 0;
}

std::size_t hash_list(std::size_t seed, const std::vector<Type>& list) {
    for (const Type& t : list) seed = mix(seed, hash_type(t));
    return mix(seed, list.size());
}

}  // namespace

TypeArgs::TypeArgs(std::vector<Type> args) {
    if (!args.empty()) list_ = std::make_unique<std::vector<Type>>(std::move(args));
}
TypeArgs::TypeArgs(const TypeArgs& other) {
    if (other.list_) list_ = std::make_unique<std::vector<Type>>(*other.list_);
}
TypeArgs& TypeArgs::operator=(const TypeArgs& other) {
    if (this != &other) *this = TypeArgs(other);
    return *this;
}

const std::vector<Type>& TypeArgs::list() const {
    static const std::vector<Type> none;
    return list_ ? *list_ : none;
}

std::vector<Type> TypeArgs::take() {
    std::vector<Type> args = list_ ? std::move(*list_) : std::vector<Type>();
    list_.reset();
    return args;
}

bool operator==(const Type& a, const Type& b) {
    if (a.node.index() != b.node.index()) return false;
    return std::visit(
        Overload{
            [&](const Type::Custom& x) {
                const auto& y = b.as<Type::Custom>();
                return x.name == y.name && same_list(x.args.list(), y.args.list());
            },
            [&](const Type::Generic& x) { return x.name == b.as<Type::Generic>().name; },
            [&](const Type::Ref& x) { return same_box(x.inner, b.as<Type::Ref>().inner); },
            [&](const Type::Ptr& x) { return same_box(x.inner, b.as<Type::Ptr>().inner); },
            [&](const Type::Array& x) { return same_box(x.element, b.as<Type::Array>().element); },
            [&](const Type::Optional& x) {
                return same_box(x.inner, b.as<Type::Optional>().inner);
            },
            [&](const Type::Tuple& x) {
                return same_list(x.elements, b.as<Type::Tuple>().elements);
            },
            [&](const Type::Func& x) {
                const auto& y = b.as<Type::Func>();
                return same_list(x.params, y.params) && same_box(x.ret, y.ret);
            },
            [](const auto&) { return true; },  // payload-free variants
        },
        a.node);
}

std::size_t hash_type(const Type& type) {
    std::size_t seed = type.node.index();
    std::hash<std::string> text;
    return std::visit(
        Overload{
            [&](const Type::Custom& x) { return mix(seed, text(x.name)); },
            [&](const Type::Generic& x) { return mix(seed, text(x.name)); },
            [&](const Type::Ref& x) { return mix(seed, hash_box(x.inner)); },
            [&](const Type::Ptr& x) { return mix(seed, hash_box(x.inner)); },
            [&](const Type::Array& x) { return mix(seed, hash_box(x.element)); },
            [&](const Type::Optional& x) { return mix(seed, hash_box(x.inner)); },
            [&](const Type::Tuple& x) { return hash_list(seed, x.elements); },
            [&](const Type::Func& x) { return mix(hash_list(seed, x.params), hash_box(x.ret)); },
            [&](const auto&) { return seed; },
        },
        type.node);
}

// ---------------------------------------------------------------------- Expr

namespace {

// The first owned child of an expression: the one through which loops in the
// parser build long chains (the left operand, the receiver, the object...).
const Box<Expr>* spine_child(const Expr& expr) {
    return visit(
        [](const auto& n) -> const Box<Expr>* {
            using N = std::decay_t<decltype(n)>;
            if constexpr (std::is_same_v<N, Expr::Binary>)
                return &n.left;
            else if constexpr (std::is_same_v<N, Expr::Unary> || std::is_same_v<N, Expr::Await> ||
                               std::is_same_v<N, Expr::Try> || std::is_same_v<N, Expr::Cast>)
                return &n.operand;
            else if constexpr (std::is_same_v<N, Expr::Call>)
                return &n.callee;
            else if constexpr (std::is_same_v<N, Expr::MethodCall>)
                return &n.receiver;
            else if constexpr (std::is_same_v<N, Expr::Field> || std::is_same_v<N, Expr::Index> ||
                               std::is_same_v<N, Expr::Slice> ||
                               std::is_same_v<N, Expr::IndexAssign> ||
                               std::is_same_v<N, Expr::FieldAssign>)
                return &n.object;
            else if constexpr (std::is_same_v<N, Expr::Range>)
                return &n.start;
            else if constexpr (std::is_same_v<N, Expr::Assign> || std::is_same_v<N, Expr::Return> ||
                               std::is_same_v<N, Expr::ArrayRepeat>)
                return &n.value;
            else if constexpr (std::is_same_v<N, Expr::DerefAssign>)
                return &n.target;
            else if constexpr (std::is_same_v<N, Expr::Lambda>)
                return &n.body;
            else
                return nullptr;
        },
        expr);
}

Box<Expr>* spine_child(Expr& expr) {
    return const_cast<Box<Expr>*>(spine_child(std::as_const(expr)));
}

template <class S>
struct BoxOf {
    static constexpr bool value = false;
};
template <class N>
struct BoxOf<Box<N>> {
    static constexpr bool value = true;
    using element = N;
};

// A copy of one alternative with everything below it except its spine child,
// which comes out empty. The alternatives with a spine child are built member
// by member, in order, so a member added later without a place here is flagged
// by -Wmissing-field-initializers.
template <class N>
N without_spine(const N& n) {
    if constexpr (std::is_same_v<N, Expr::Binary>)
        return N{{}, n.op, n.right};
    else if constexpr (std::is_same_v<N, Expr::Unary>)
        return N{n.op, {}};
    else if constexpr (std::is_same_v<N, Expr::Await> || std::is_same_v<N, Expr::Try>)
        return N{{}};
    else if constexpr (std::is_same_v<N, Expr::Cast>)
        return N{{}, n.target_type};
    else if constexpr (std::is_same_v<N, Expr::Call>)
        return N{{}, n.type_args, n.args};
    else if constexpr (std::is_same_v<N, Expr::MethodCall>)
        return N{{}, n.method, n.type_args, n.args};
    else if constexpr (std::is_same_v<N, Expr::Field>)
        return N{{}, n.field};
    else if constexpr (std::is_same_v<N, Expr::Index>)
        return N{{}, n.index};
    else if constexpr (std::is_same_v<N, Expr::Slice>)
        return N{{}, n.start, n.end};
    else if constexpr (std::is_same_v<N, Expr::IndexAssign>)
        return N{{}, n.index, n.value};
    else if constexpr (std::is_same_v<N, Expr::FieldAssign>)
        return N{{}, n.field, n.value};
    else if constexpr (std::is_same_v<N, Expr::Range>)
        return N{{}, n.end, n.inclusive};
    else if constexpr (std::is_same_v<N, Expr::Assign>)
        return N{n.name, {}};
    else if constexpr (std::is_same_v<N, Expr::Return>)
        return N{{}};
    else if constexpr (std::is_same_v<N, Expr::ArrayRepeat>)
        return N{{}, n.count};
    else if constexpr (std::is_same_v<N, Expr::DerefAssign>)
        return N{{}, n.value};
    else if constexpr (std::is_same_v<N, Expr::Lambda>)
        return N{n.params, {}};
    else
        return n;  // no spine child
}

// Copies one node with everything below it except its spine child.
Expr::Node copy_without_spine(const Expr& expr) {
    return std::visit(
        [](const auto& stored) -> Expr::Node {
            using S = std::decay_t<decltype(stored)>;
            if constexpr (BoxOf<S>::value) {
                using N = typename BoxOf<S>::element;
                return Expr::Node(std::in_place_type<S>,
                                  std::make_unique<N>(without_spine(*stored)));
            } else {
                return without_spine(stored);
            }
        },
        expr.node_);
}

}  // namespace

Expr::Expr(const Expr& other) {
    std::vector<const Expr*> spine{&other};
    for (;;) {
        const Box<Expr>* child = spine_child(*spine.back());
        if (!child || !*child) break;
        spine.push_back(child->get());
    }
    // Rebuild from the bottom of the chain up, attaching each copy to its parent.
    std::unique_ptr<Expr> below;
    for (std::size_t i = spine.size(); i-- > 1;) {
        auto copy = std::make_unique<Expr>();
        copy->node_ = copy_without_spine(*spine[i]);
        copy->pos = spine[i]->pos;
        if (below) *spine_child(*copy) = Box<Expr>(std::move(below));
        below = std::move(copy);
    }
    node_ = copy_without_spine(other);
    pos = other.pos;
    if (below) *spine_child(*this) = Box<Expr>(std::move(below));
}

Expr& Expr::operator=(const Expr& other) {
    if (this != &other) *this = Expr(other);
    return *this;
}

Expr& Expr::operator=(Expr&& other) noexcept {
    if (this != &other) {
        node_ = std::move(other.node_);
        pos = other.pos;
        other.node_.emplace<Literal>();
    }
    return *this;
}

Expr::~Expr() {
    // Literals and names, and every expression moved from, have no children.
    if (node_.index() <= static_cast<std::size_t>(ExprKind::Ident)) return;
    // Unhook the chain of spine children and free it link by link; each node
    // is destroyed with an empty spine child, so no destructor recurses along it.
    Box<Expr>* child = spine_child(*this);
    if (!child || !*child) return;
    std::unique_ptr<Expr> next = child->release();
    while (next) {
        Box<Expr>* grandchild = spine_child(*next);
        std::unique_ptr<Expr> after = grandchild && *grandchild ? grandchild->release() : nullptr;
        next = std::move(after);
    }
}

// ----------------------------------------------------- expression allocation

namespace {

struct FreeSlot {
    FreeSlot* next;
};

// Hands out expression-sized slots carved from large blocks and takes freed
// slots back on a free list. One pool serves the whole process, like the heap
// it stands in for: it holds memory only, never anything a parse or a
// generation run reads, so runs on different threads share it safely. A spin
// lock keeps it consistent across threads at the cost of two atomic
// operations per slot, far below a heap allocation's. Blocks are never given
// back, so a slot stays valid memory for as long as the process runs, and the
// pool is plain data with no destructor: expressions held by static objects
// may still be freed into it while the process exits.
class ExprPool {
  public:
    void* take() {
        Hold hold(lock_);
        if (free_ != nullptr) {
            FreeSlot* slot = free_;
            VYR_UNPOISON(slot, sizeof(Expr));
            free_ = slot->next;
            return slot;
        }
        if (next_ == end_) refill();
        void* slot = next_;
        next_ += sizeof(Expr);
        VYR_UNPOISON(slot, sizeof(Expr));
        return slot;
    }
    void give(void* node) {
        auto* slot = static_cast<FreeSlot*>(node);
        Hold hold(lock_);
        slot->next = free_;
        free_ = slot;
        VYR_POISON(slot, sizeof(Expr));
    }
    std::size_t blocks() {
        Hold hold(lock_);
        return blocks_;
    }

  private:
    static constexpr std::size_t slots_per_block = 2048;

    class Hold {
      public:
        explicit Hold(std::atomic_flag& flag) : flag_(flag) {
            while (flag_.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
        }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        ~Hold() { flag_.clear(std::memory_order_release); }

      private:
        std::atomic_flag& flag_;
    };

    // Each block's first slot links to the block taken before it, so every
    // block stays reachable from the pool.
    void refill() {
        void* block = ::operator new(slots_per_block * sizeof(Expr));
        *static_cast<void**>(block) = last_block_;
        last_block_ = block;
        ++blocks_;
        next_ = static_cast<char*>(block) + sizeof(Expr);
        end_ = static_cast<char*>(block) + slots_per_block * sizeof(Expr);
        VYR_POISON(next_, static_cast<std::size_t>(end_ - next_));
    }

    std::atomic_flag lock_;  // clear until taken
    FreeSlot* free_ = nullptr;
    char* next_ = nullptr;
    char* end_ = nullptr;
    void* last_block_ = nullptr;
    std::size_t blocks_ = 0;
};

constinit ExprPool expr_pool;

}  // namespace

void* Expr::operator new(std::size_t size) {
    if (size != sizeof(Expr)) return ::operator new(size);
    return expr_pool.take();
}

std::size_t Expr::blocks_taken() {
    return expr_pool.blocks();
}

void Expr::operator delete(void* node, std::size_t size) noexcept {
    if (node == nullptr) return;
    if (size != sizeof(Expr)) {
        ::operator delete(node);
        return;
    }
    expr_pool.give(node);
}

bool ends_in_return(const Expr& body) {
    if (body.is<Expr::Return>()) return true;
    const auto* block = body.get_if<Expr::Block>();
    if (!block || block->stmts.empty()) return false;
    const Stmt& last = block->stmts.back();
    if (last.is<Stmt::Return>()) return true;
    const auto* tail = last.get_if<Stmt::Expr>();
    return tail && tail->expr.is<Expr::Return>();
}

}  // namespace vyr::front
