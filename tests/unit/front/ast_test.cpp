// The syntax tree: Type equality and hashing, deep copy, copying and freeing
// of very long expression chains, and what a move leaves behind.
#include "front/ast.h"

#include <gtest/gtest.h>

#include <unordered_set>

using namespace vyr::front;

namespace {

Expr ident(const char* name) {
    return Expr::Ident{name};
}

// Both operands are taken by value and moved into their boxes, so a caller that moves its chain in
// adds one node per call. Passing the chain without std::move would deep-copy it each time and
// make the long loops below quadratic.
Expr binary(Expr left, BinOp op, Expr right) {
    return Expr::Binary{make_box(std::move(left)), op, make_box(std::move(right))};
}

}  // namespace

TEST(TypeEquality, ComparesStructurally) {
    // The unequal rows differ in one respect each: the kind around the same name or element, an
    // element type, the tuple length or the return type. A comparison that skips any of these
    // fails on its row.
    struct Case {
        Type a, b;
        bool equal;
    } cases[] = {
        {Type::Int{}, Type::Int{}, true},
        {Type::Int{}, Type::Float{}, false},
        {Type::custom("Point"), Type::custom("Point"), true},
        {Type::custom("Point"), Type::generic("Point"), false},
        {Type::ref(Type::String{}), Type::ref(Type::String{}), true},
        {Type::ref(Type::String{}), Type::ptr(Type::String{}), false},
        {Type::array(Type::Int{}), Type::array(Type::Bool{}), false},
        {Type::tuple({Type::Int{}, Type::String{}}), Type::tuple({Type::Int{}, Type::String{}}),
         true},
        {Type::tuple({Type::Int{}}), Type::tuple({Type::Int{}, Type::Int{}}), false},
        {Type::func({Type::Int{}}, Type::Int{}), Type::func({Type::Int{}}, Type::Int{}), true},
        {Type::func({Type::Int{}}, Type::Int{}), Type::func({Type::Int{}}, Type::Void{}), false},
        {Type::optional(Type::Int{}), Type::optional(Type::Int{}), true},
    };
    // Both orders are compared because equality must be symmetric. Hashes are checked only for
    // equal pairs, since unequal types may collide.
    for (const Case& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal);
        EXPECT_EQ(c.b == c.a, c.equal);
        if (c.equal) {
            EXPECT_EQ(hash_type(c.a), hash_type(c.b));
        }
    }
}

TEST(TypeEquality, HashSetKeepsOneOfEqualTypes) {
    std::unordered_set<Type> set;
    set.insert(Type::func({Type::custom("T")}, Type::array(Type::Int{})));
    set.insert(Type::func({Type::custom("T")}, Type::array(Type::Int{})));
    // Differs from the first two only in the parameter's name, one level inside the function type,
    // so the set ends with two entries.
    set.insert(Type::func({Type::custom("U")}, Type::array(Type::Int{})));
    EXPECT_EQ(set.size(), 2u);
}

TEST(DeepCopy, CopyIsIndependentOfOriginal) {
    Item::Function fn;
    fn.name = "f";
    fn.params.push_back({"x", Type::ref(Type::custom("Point"))});
    fn.body = Expr::Block{};
    fn.body.as<Expr::Block>().stmts.push_back(
        Stmt::Return{make_box(binary(ident("x"), BinOp::Add, ident("y")))});
    Item original = fn;

    Item copy = original;
    auto& copied = copy.as<Item::Function>();
    // The copy is changed at two depths, in a parameter's type and in an identifier behind two
    // boxes. If the copy shared either box, the original would read "z" below.
    copied.params[0].ty = Type::Int{};
    auto& ret = copied.body.as<Expr::Block>().stmts[0].as<Stmt::Return>();
    ret.value->as<Expr::Binary>().left->as<Expr::Ident>().name = "z";

    const auto& kept = original.as<Item::Function>();
    EXPECT_EQ(kept.params[0].ty, Type::ref(Type::custom("Point")));
    const auto& kept_ret = kept.body.as<Expr::Block>().stmts[0].as<Stmt::Return>();
    EXPECT_EQ(kept_ret.value->as<Expr::Binary>().left->as<Expr::Ident>().name, "x");
}

TEST(DeepCopy, LongLeftChainsCopyAndFreeWithoutRecursion) {
    // A 100,000-term sum: recursion per node would overflow the stack.
    Expr sum = ident("a");
    for (int i = 0; i < 100000; ++i) sum = binary(std::move(sum), BinOp::Add, ident("b"));
    Expr copy = sum;
    int depth = 0;
    // Follows the left operands in a loop, as the copy must, and stops at the leaf "a". It
    // therefore counts operators, one for each pass of the building loop.
    for (const Expr* e = &copy; e->is<Expr::Binary>(); e = e->as<Expr::Binary>().left.get())
        ++depth;
    EXPECT_EQ(depth, 100000);
    copy = Expr::Ident{"gone"};  // frees the copied chain
    EXPECT_TRUE(copy.is<Expr::Ident>());
}

TEST(DeepCopy, MethodChainKeepsEveryArgument) {
    Expr chain = ident("v");
    for (int i = 0; i < 3; ++i)
        chain = Expr::MethodCall{make_box(std::move(chain)), "push", {}, {}};
    // Only the outermost call gets an argument, so a copy that follows the receivers but drops a
    // link's other parts shows up here.
    chain.as<Expr::MethodCall>().args.push_back(ident("arg"));
    Expr copy = chain;
    const auto& top = copy.as<Expr::MethodCall>();
    // Must stop the test on failure, because the next line reads args[0].
    ASSERT_EQ(top.args.size(), 1u);
    EXPECT_EQ(top.args[0].as<Expr::Ident>().name, "arg");
    EXPECT_TRUE(top.receiver->is<Expr::MethodCall>());
    // The loop made three calls. top is the third and its receiver the second, so two more
    // receiver steps pass the first call and reach "v".
    EXPECT_EQ(top.receiver->as<Expr::MethodCall>()
                  .receiver->as<Expr::MethodCall>()
                  .receiver->as<Expr::Ident>()
                  .name,
              "v");
}

TEST(DeepCopy, LongChainsThroughBoxedKindsCopyAndFreeWithoutRecursion) {
    // Calls and casts keep their payload behind a box; their chains must
    // still be walked link by link.
    Expr call = ident("f");
    Expr cast = ident("x");
    for (int i = 0; i < 100000; ++i) {
        call = Expr::Call{make_box(std::move(call)), {}, {}};
        cast = Expr::Cast{make_box(std::move(cast)), Type::Int{}};
    }
    Expr call_copy = call;
    Expr cast_copy = cast;
    int calls = 0;
    // The link here is the callee, and in the cast loop below the operand. Each walk ends at its
    // identifier leaf.
    for (const Expr* e = &call_copy; e->is<Expr::Call>(); e = e->as<Expr::Call>().callee.get())
        ++calls;
    int casts = 0;
    for (const Expr* e = &cast_copy; e->is<Expr::Cast>(); e = e->as<Expr::Cast>().operand.get())
        ++casts;
    EXPECT_EQ(calls, 100000);
    EXPECT_EQ(casts, 100000);
}

TEST(Move, LeavesAnEmptyNodeOfTheFirstKindBehind) {
    Expr iflet = Expr::IfLet{Pattern::Ident{"v"}, make_box(ident("o")), {}, {}, std::nullopt};
    Expr taken = std::move(iflet);
    EXPECT_TRUE(taken.is<Expr::IfLet>());
    // A moved-from Expr becomes a Literal whatever it held before, and a Stmt becomes a Return.
    // Code may test, copy or visit such a node, but must not expect its old kind.
    EXPECT_TRUE(iflet.is<Expr::Literal>());
    Expr again = iflet;  // the source stays a whole node that copies and visits
    EXPECT_EQ(visit([](const auto&) { return 1; }, again), 1);

    Stmt let = Stmt::Let{"x", std::nullopt, ident("y")};
    Stmt moved = std::move(let);
    EXPECT_EQ(moved.as<Stmt::Let>().name, "x");
    EXPECT_TRUE(let.is<Stmt::Return>());
    // get_if gives null for a kind the node no longer holds.
    EXPECT_EQ(let.get_if<Stmt::Let>(), nullptr);
}

// A freed expression's slot goes back to the pool. Under AddressSanitizer it
// stays poisoned until it is handed out again, so a read through a pointer
// kept past the free is reported; a slot handed out again is usable.
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
TEST(ExprPool, FreedSlotIsPoisonedUntilTakenAgain) {
    Box<Expr> first = make_box(ident("a"));
    // Stays alive throughout, to show that freeing one slot leaves its neighbour usable.
    Box<Expr> second = make_box(ident("b"));
    // Kept as a plain address: after the free it is only compared or passed to the poison query,
    // not read through.
    const void* slot = first.get();
    EXPECT_FALSE(__asan_address_is_poisoned(slot));
    // Assigning an empty box frees the expression "a" and returns its slot.
    first = Box<Expr>();
    EXPECT_TRUE(__asan_address_is_poisoned(slot));
    EXPECT_FALSE(__asan_address_is_poisoned(second.get()));
    Box<Expr> again = make_box(ident("c"));
    // Expects the pool to hand out the slot freed last. Boxing another expression between the free
    // and this point would take that slot and break the check.
    EXPECT_EQ(static_cast<const void*>(again.get()), slot);
    EXPECT_FALSE(__asan_address_is_poisoned(slot));
    EXPECT_EQ(again->as<Expr::Ident>().name, "c");
}
#endif
