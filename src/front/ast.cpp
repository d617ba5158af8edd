// Kind names, Type equality and hashing, the non-recursive copy and
// destruction of expressions, and their allocation.
#include "front/ast.h"

#include <mutex>
#include <tuple>
#include <utility>
#include <vector>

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

// Copies one node with everything below it except its spine child, which
// comes out empty (see detail::box_copy_skip).
Expr::Node copy_without_spine(const Expr& expr) {
    const void* saved = detail::box_copy_skip;
    detail::box_copy_skip = spine_child(expr);
    Expr::Node copy = expr.node_;
    detail::box_copy_skip = saved;
    return copy;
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

// Under AddressSanitizer every expression gets its own allocation, so that a
// use after free is still caught.
#if defined(__SANITIZE_ADDRESS__)
#define VYR_EXPR_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VYR_EXPR_POOL 0
#endif
#endif
#ifndef VYR_EXPR_POOL
#define VYR_EXPR_POOL 1
#endif

#if VYR_EXPR_POOL
namespace {

struct FreeSlot {
    FreeSlot* next;
};

// Slots left over by threads that have ended, waiting for the next thread
// that runs out of its own. Never destroyed, like the blocks themselves.
struct SharedSlots {
    std::mutex lock;
    std::vector<FreeSlot*> lists;                 // free lists, each whole
    std::vector<std::pair<char*, char*>> unused;  // untouched ends of blocks
};

SharedSlots& shared_slots() {
    static auto* shared = new SharedSlots;
    return *shared;
}

struct Blocks {
    std::mutex lock;
    std::vector<void*> list;
};

// Every block taken. Deliberately never destroyed: expressions held by static
// objects may still be freed into their slots while the process exits.
Blocks& all_blocks() {
    static auto* blocks = new Blocks;
    return *blocks;
}

// Hands out expression-sized slots from blocks that are never given back
// (a freed slot goes to the freeing thread's free list), so a slot stays
// valid memory for as long as the process runs. The state is plain data with
// no destructor, so a slot freed late in a thread's exit still has a list to
// go to; the thread's handover (below) passes what it holds on to the shared
// list when the thread ends, so a process that parses on many short-lived
// threads reuses slots instead of growing by a block or more per thread.
class ExprPool {
  public:
    void* take() {
        if (free_ != nullptr) {
            FreeSlot* slot = free_;
            free_ = slot->next;
            return slot;
        }
        if (next_ == end_) {
            if (adopt_shared()) return take();
            refill();
        }
        void* slot = next_;
        next_ += sizeof(Expr);
        return slot;
    }
    void give(void* node) {
        auto* slot = static_cast<FreeSlot*>(node);
        slot->next = free_;
        free_ = slot;
    }

    // Puts every slot this thread holds, free or never handed out, on the
    // shared lists (in constant time: the lists are passed on whole).
    void hand_over() {
        if (free_ == nullptr && next_ == end_) return;
        SharedSlots& shared = shared_slots();
        std::lock_guard<std::mutex> lock(shared.lock);
        if (free_ != nullptr) shared.lists.push_back(std::exchange(free_, nullptr));
        if (next_ != end_)
            shared.unused.emplace_back(std::exchange(next_, nullptr), std::exchange(end_, nullptr));
    }

  private:
    static constexpr std::size_t slots_per_block = 2048;

    bool adopt_shared();

    void refill() {
        void* block = ::operator new(slots_per_block * sizeof(Expr));
        {
            Blocks& blocks = all_blocks();
            std::lock_guard<std::mutex> lock(blocks.lock);
            blocks.list.push_back(block);
        }
        next_ = static_cast<char*>(block);
        end_ = next_ + slots_per_block * sizeof(Expr);
    }

    FreeSlot* free_ = nullptr;
    char* next_ = nullptr;
    char* end_ = nullptr;
};

thread_local constinit ExprPool expr_pool;

// Hands the thread's slots over when the thread ends. Made when the thread
// first runs out of slots, before it takes any, so every thread that ever
// held slots has one.
struct PoolHandover {
    PoolHandover() = default;
    PoolHandover(const PoolHandover&) = delete;
    PoolHandover& operator=(const PoolHandover&) = delete;
    ~PoolHandover() { expr_pool.hand_over(); }
};

// Takes one list or block end that an ended thread left, if there is one.
bool ExprPool::adopt_shared() {
    thread_local PoolHandover handover;
    (void)handover;
    SharedSlots& shared = shared_slots();
    std::lock_guard<std::mutex> lock(shared.lock);
    if (!shared.lists.empty()) {
        free_ = shared.lists.back();
        shared.lists.pop_back();
        return true;
    }
    if (!shared.unused.empty()) {
        std::tie(next_, end_) = shared.unused.back();
        shared.unused.pop_back();
        return true;
    }
    return false;
}

}  // namespace

void* Expr::operator new(std::size_t size) {
    if (size != sizeof(Expr)) return ::operator new(size);
    return expr_pool.take();
}

std::size_t Expr::blocks_taken() {
    Blocks& blocks = all_blocks();
    std::lock_guard<std::mutex> lock(blocks.lock);
    return blocks.list.size();
}

void Expr::operator delete(void* node, std::size_t size) noexcept {
    if (node == nullptr) return;
    if (size != sizeof(Expr)) {
        ::operator delete(node);
        return;
    }
    expr_pool.give(node);
}
#else
void* Expr::operator new(std::size_t size) {
    return ::operator new(size);
}

void Expr::operator delete(void* node, std::size_t) noexcept {
    ::operator delete(node);
}

std::size_t Expr::blocks_taken() {
    return 0;
}
#endif

}  // namespace vyr::front
