/*
 * Builds, copies, reads and releases structs that own strings and vectors, nested up to three
 * levels deep, and prints values that show the parts are still intact. vyr_main drives it all:
 * make produces records, rebuilt and same derive new ones from them, and find makes one record per
 * loop turn. Ownership is handled by per-type helpers that walk the nesting, from Record to Inner
 * to Shape, to copy, release or print the parts. Locals that own their parts carry a cleanup
 * attribute naming such a release helper, so they are released however their scope is left. The
 * helpers are defined after their users, so they are declared inside the blocks that need them.
 */
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <stdio.h>
#include <math.h>
#include "runtime/rt_arena.h"
#include "runtime/rt_string.h"
#include "runtime/rt_io.h"
#include "runtime/rt_vec.h"
#include "runtime/rt_option.h"
#include "runtime/rt_map.h"
#include "runtime/rt_stdlib.h"
#include "runtime/rt_async.h"
#include "runtime/rt_json.h"
#include "runtime/rt_db.h"
#include "runtime/rt_http.h"
#include "runtime/rt_concurrency.h"
#ifndef VYR_TUPLE_DEFS
#define VYR_TUPLE_DEFS
/* Elements are held as untyped pointers, so one struct per arity serves whatever the element types
   are. The guard around these typedefs keeps them from being defined twice in one translation
   unit. */
typedef struct { void* f0; void* f1; } VyrTuple2;
typedef struct { void* f0; void* f1; void* f2; } VyrTuple3;
typedef struct { void* f0; void* f1; void* f2; void* f3; } VyrTuple4;
typedef struct { void* f0; void* f1; void* f2; void* f3; void* f4; } VyrTuple5;
typedef struct { void* f0; void* f1; void* f2; void* f3; void* f4; void* f5; } VyrTuple6;
typedef struct { void* f0; void* f1; void* f2; void* f3; void* f4; void* f5; void* f6; } VyrTuple7;
typedef struct { void* f0; void* f1; void* f2; void* f3; void* f4; void* f5; void* f6; void* f7; } VyrTuple8;
#endif

/* The names come first so that later declarations can use them in any order. Members held by value
   still need a complete type, which is why Shape is defined before Inner, and Inner before Record. */
typedef struct Shape Shape;
typedef struct Inner Inner;
typedef struct Record Record;
typedef struct Holder_Vec_String Holder_Vec_String;
typedef struct Pair_String Pair_String;
typedef struct Holder_Vec_Int Holder_Vec_Int;

#define TAG_Shape_Dot 0
#define TAG_Shape_Named 1
/* A tagged union: data.Named.f0 may be read or released only while tag is TAG_Shape_Named. Dot has
   no payload, so its data must be left alone. */
struct Shape {
    int tag;
    union {
        struct { rt_string_t f0; } Named;
    } data;
};

struct Inner {
    rt_string_t label;
    Shape shape;
};

/* Owns name, marks and the strings inside inner; a plain struct assignment duplicates only the
   handles to them. The elements of marks are int64_t, and readers cast the result of rt_vec_get
   accordingly. */
struct Record {
    rt_string_t name;
    VyrVec marks;
    Inner inner;
    int64_t count;
};

struct Holder_Vec_String {
    VyrVec value;
};

struct Pair_String {
    rt_string_t left;
    rt_string_t right;
};

struct Holder_Vec_Int {
    VyrVec value;
};

Record make(int64_t n);
Record rebuilt(Record r);
Record same(Record r);
int64_t first_mark(Record* r);
int64_t find(int64_t limit);
void vyr_main(void);
Record make(int64_t n);
Record rebuilt(Record r);
Record same(Record r);
int64_t first_mark(Record* r);
int64_t find(int64_t limit);
void vyr_main(void);

/* Every owned part is built afresh from n: make(7) gives name "r7", marks {7, 8}, inner with label
   "in" and shape Named("s7"), and count 7. */
Record make(int64_t n) {
/* The 32-byte buffers are large enough for any 64-bit number, which takes at most 20 characters
   and the terminator. After rt_string_append only the right operand is released; the left one was
   handed to the append. */
return (Record){.name = ({ rt_string_t _cl_0 = rt_string_from("r"); rt_string_t _cr_0 = ({ rt_string_t _buf; _buf.data = (char*)malloc(32); _buf.length = snprintf(_buf.data, 32, "%lld", (long long)n); _buf.ref_count = 1; _buf; }); rt_string_t _cs_0 = rt_string_append(_cl_0, _cr_0); rt_string_release(&_cr_0); _cs_0; }), .marks = ({ VyrVec _v1 = rt_vec_new(sizeof(int64_t)); int64_t _ve1_0 = n; rt_vec_push(&_v1, &_ve1_0); int64_t _ve1_1 = (n + 1LL); rt_vec_push(&_v1, &_ve1_1); _v1; }), .inner = (Inner){.label = rt_string_from("in"), .shape = (Shape){ .tag = TAG_Shape_Named, .data.Named = {.f0 = ({ rt_string_t _cl_2 = rt_string_from("s"); rt_string_t _cr_2 = ({ rt_string_t _buf; _buf.data = (char*)malloc(32); _buf.length = snprintf(_buf.data, 32, "%lld", (long long)n); _buf.ref_count = 1; _buf; }); rt_string_t _cs_2 = rt_string_append(_cl_2, _cr_2); rt_string_release(&_cr_2); _cs_2; })} }}, .count = n};
}

Record rebuilt(Record r) {
/* The initializer first takes name and inner over from r as they are, then both are replaced by
   copies, while marks is cloned at once. Dropping one of these steps would leave the result
   sharing that part with r. Only count differs: 8 becomes 9. */
return ({ Record _ssc_3 = (Record){.name = r.name, .marks = rt_vec_clone(r.marks), .inner = r.inner, .count = (r.count + 1LL)}; _ssc_3.name = rt_string_copy(_ssc_3.name); _ssc_3.inner = ({ Inner vyr_copy_N5Inner(Inner); vyr_copy_N5Inner(_ssc_3.inner); }); _ssc_3; });
}

Record same(Record r) {
/* r is the callee's own struct, so this assignment does not change the caller's marks. */
r.marks = rt_vec_clone(r.marks);
return ({ Record _ssc_4 = r; _ssc_4.name = rt_string_copy(_ssc_4.name); _ssc_4.marks = rt_vec_clone(_ssc_4.marks); _ssc_4.inner = ({ Inner vyr_copy_N5Inner(Inner); vyr_copy_N5Inner(_ssc_4.inner); }); _ssc_4; });
}

int64_t first_mark(Record* r) {
return (*(int64_t*)rt_vec_get((*r).marks, 0LL));
}

/* Counts up from 0 until a record's count reaches limit, then returns its second mark. For find(3)
   the records 0, 1 and 2 are passed over; record 3 has marks {3, 4}, so the result is 4. A limit
   of 0 or less returns 1 on the first turn. */
int64_t find(int64_t limit) {
int64_t i = 0LL;
while (1) {
void vyr_free_N6Record(Record*); 
/* The scope is one loop turn, so the record is released before the next is made, and also on
   return or break. A return value is computed before the cleanup runs, so reading a mark from r in
   the return statement is valid. */
Record r __attribute__((cleanup(vyr_free_N6Record))) = make(i);
({ if ((r.count >= limit)) {
return (*(int64_t*)rt_vec_get(r.marks, 1LL));
}
});
({ if ((((int64_t)(r.marks).len) > 5LL)) {
break;
}
});
i = (i + 1LL);
}
;
/* Reached only through the break, which needs a record with more than five marks. */
return (-1LL);
}

/* Cleanups run in reverse order of declaration when the function ends: kept first, then names,
   numbers, words, made and local. */
void vyr_main(void) {
void vyr_free_N6Record(Record*); 
Record local __attribute__((cleanup(vyr_free_N6Record))) = (Record){.name = rt_string_from("local"), .marks = ({ VyrVec _v7 = rt_vec_new(sizeof(int64_t)); int64_t _ve7_0 = 1LL; rt_vec_push(&_v7, &_ve7_0); int64_t _ve7_1 = 2LL; rt_vec_push(&_v7, &_ve7_1); int64_t _ve7_2 = 3LL; rt_vec_push(&_v7, &_ve7_2); _v7; }), .inner = (Inner){.label = rt_string_from("x"), .shape = (Shape){ .tag = TAG_Shape_Dot }}, .count = 3LL};
({ void vyr_show_N6Record(FILE*, Record); vyr_show_N6Record(stdout, local); printf("\n"); });
/* Prints "local 3 3 3": the length, the third mark and the count. */
printf("%s%s%lld%s%lld%s%lld\n", (local.name).data, " ", (long long)(((int64_t)(local.marks).len)), " ", (long long)((*(int64_t*)rt_vec_get(local.marks, 2LL))), " ", (long long)(local.count));
void vyr_free_N6Record(Record*); 
Record made __attribute__((cleanup(vyr_free_N6Record))) = make(7LL);
/* Prints "r7 15", the sum of marks 7 and 8. */
printf("%s%s%lld\n", (made.name).data, " ", (long long)(((*(int64_t*)rt_vec_get(made.marks, 0LL)) + (*(int64_t*)rt_vec_get(made.marks, 1LL)))));
Record again = rebuilt(make(8LL));
({ void vyr_show_N6Record(FILE*, Record); vyr_show_N6Record(stdout, again); printf("\n"); });
Record copied = same(again);
/* Prints "r8 r8 8": both records are still readable after the copy. */
printf("%s%s%s%s%lld\n", (copied.name).data, " ", (again.name).data, " ", (long long)(first_mark((&(copied)))));
({ rt_string_t _pr_8 __attribute__((cleanup(rt_string_release))) = {0}; printf("%s%s%lld%s%lld\n", (_pr_8 = ({ Record _fo_9 = (make(9LL)); rt_vec_release(&_fo_9.marks); void vyr_free_N5Inner(Inner*); vyr_free_N5Inner(&_fo_9.inner); _fo_9.name; })).data, " ", (long long)(((int64_t)(({ Record _fo_10 = (make(10LL)); rt_string_release(&_fo_10.name); void vyr_free_N5Inner(Inner*); vyr_free_N5Inner(&_fo_10.inner); _fo_10.marks; })).len)), " ", (long long)(({ Record _fo_11 = (make(11LL)); rt_string_release(&_fo_11.name); rt_vec_release(&_fo_11.marks); void vyr_free_N5Inner(Inner*); vyr_free_N5Inner(&_fo_11.inner); _fo_11.count; }))); });
printf("%lld\n", (long long)(find(3LL)));
void vyr_free_N11Pair_String(Pair_String*); 
/* The concatenation below leaves left and right unreleased, since words still owns them and its
   cleanup releases both. */
Pair_String words __attribute__((cleanup(vyr_free_N11Pair_String))) = (Pair_String){.left = rt_string_from("a"), .right = rt_string_from("b")};
({ rt_string_t _pr_12 __attribute__((cleanup(rt_string_release))) = {0}; printf("%s\n", (_pr_12 = ({ rt_string_t _cl_13 = words.left; rt_string_t _cr_13 = words.right; rt_string_t _cs_13 = rt_string_concat(_cl_13, _cr_13); _cs_13; })).data); });
void vyr_free_N14Holder_Vec_Int(Holder_Vec_Int*); 
Holder_Vec_Int numbers __attribute__((cleanup(vyr_free_N14Holder_Vec_Int))) = (Holder_Vec_Int){.value = ({ VyrVec _v14 = rt_vec_new(sizeof(int64_t)); int64_t _ve14_0 = 10LL; rt_vec_push(&_v14, &_ve14_0); int64_t _ve14_1 = 20LL; rt_vec_push(&_v14, &_ve14_1); int64_t _ve14_2 = 30LL; rt_vec_push(&_v14, &_ve14_2); _v14; })};
printf("%lld%s%lld\n", (long long)(((int64_t)(numbers.value).len)), " ", (long long)((*(int64_t*)rt_vec_get(numbers.value, 1LL))));
void vyr_free_N17Holder_Vec_String(Holder_Vec_String*); 
Holder_Vec_String names __attribute__((cleanup(vyr_free_N17Holder_Vec_String))) = (Holder_Vec_String){.value = ({ VyrVec _v15 = rt_vec_new(sizeof(rt_string_t)); rt_string_t _ve15_0 = rt_string_from("p"); rt_vec_push(&_v15, &_ve15_0); rt_string_t _ve15_1 = rt_string_from("q"); rt_vec_push(&_v15, &_ve15_1); _v15; })};
printf("%s\n", ((*(rt_string_t*)rt_vec_get(names.value, 1LL))).data);
VyrVec kept __attribute__((cleanup(rt_vec_release))) = rt_vec_new(sizeof(Record));
Record stored = make(12LL);
({ Record _tmp_17 = ({ Record _sc_16 = stored; _sc_16.marks = rt_vec_clone(_sc_16.marks); _sc_16; }); rt_vec_push(rt_vec_sized(&(kept), sizeof(Record)), &_tmp_17); });
Record alias = make(13LL);
/* Only marks gets its own storage here; name and inner still refer to the same strings as in
   alias. */
Record other = ({ Record _sc_18 = alias; _sc_18.marks = rt_vec_clone(_sc_18.marks); _sc_18; });
({ Record _tmp_20 = ({ Record _sc_19 = other; _sc_19.marks = rt_vec_clone(_sc_19.marks); _sc_19; }); rt_vec_push(rt_vec_sized(&(kept), sizeof(Record)), &_tmp_20); });
{ VyrVec* _iter_21 = &(kept);
for (int64_t _r = 0; _r < (int64_t)_iter_21->len; _r++) {
    /* A plain struct copy without a cleanup attribute, so the end of a turn releases nothing that
       the element in kept still uses. The two turns print "r12 in" and "r13 in". */
    Record r = *(Record*)rt_vec_get(_iter_21, _r);
printf("%s%s%s\n", (r.name).data, " ", ((r.inner).label).data);
}
}
;
}


/* Declared together because the helpers call one another ahead of their definitions, as the
   release of Record does with that of Inner. */
Inner vyr_copy_N5Inner(Inner v);
void vyr_free_N6Record(Record* v);
void vyr_show_N6Record(FILE* f, Record v);
void vyr_free_N5Inner(Inner* v);
void vyr_free_N11Pair_String(Pair_String* v);
void vyr_free_N14Holder_Vec_Int(Holder_Vec_Int* v);
void vyr_free_N17Holder_Vec_String(Holder_Vec_String* v);
Shape vyr_copy_N5Shape(Shape v);
void vyr_show_N5Inner(FILE* f, Inner v);
void vyr_free_N5Shape(Shape* v);
void vyr_show_N5Shape(FILE* f, Shape v);

#ifndef VYR_HELPER_vyr_copy_N5Inner
#define VYR_HELPER_vyr_copy_N5Inner
/* Works on its by-value parameter, so the caller's struct keeps its own handles and must store the
   result to get the copies. */
Inner vyr_copy_N5Inner(Inner v) {
    v.label = rt_string_copy(v.label); v.shape = vyr_copy_N5Shape(v.shape); 
    return v;
}
#endif

#ifndef VYR_HELPER_vyr_free_N6Record
#define VYR_HELPER_vyr_free_N6Record
/* Takes a pointer because the cleanup attribute passes the variable's address. A new owning field
   in Record needs a release here; count owns nothing. */
void vyr_free_N6Record(Record* v) {
    rt_string_release(&v->name); rt_vec_release(&v->marks); vyr_free_N5Inner(&v->inner); 
}
#endif

#ifndef VYR_HELPER_vyr_show_N6Record
#define VYR_HELPER_vyr_show_N6Record
/* Strings are written by length, not up to a terminator, and marks shows only its length. For
   local the line is: Record { name: "local", marks: VyrVec(len=3), inner: Inner { label: "x",
   shape: Dot }, count: 3 }. */
void vyr_show_N6Record(FILE* f, Record v) {
    fputs("Record { ", f); fputs("name: ", f); fputc('"', f); fwrite((v.name).data, 1, (size_t)(v.name).length, f); fputc('"', f); fputs(", marks: ", f); fprintf(f, "VyrVec(len=%zu)", (size_t)(v.marks).len); fputs(", inner: ", f); vyr_show_N5Inner(f, v.inner); fputs(", count: ", f); fprintf(f, "%lld", (long long)(v.count)); fputs(" }", f); 
}
#endif

#ifndef VYR_HELPER_vyr_free_N5Inner
#define VYR_HELPER_vyr_free_N5Inner
void vyr_free_N5Inner(Inner* v) {
    rt_string_release(&v->label); vyr_free_N5Shape(&v->shape); 
}
#endif

#ifndef VYR_HELPER_vyr_free_N11Pair_String
#define VYR_HELPER_vyr_free_N11Pair_String
void vyr_free_N11Pair_String(Pair_String* v) {
    rt_string_release(&v->left); rt_string_release(&v->right); 
}
#endif

#ifndef VYR_HELPER_vyr_free_N14Holder_Vec_Int
#define VYR_HELPER_vyr_free_N14Holder_Vec_Int
void vyr_free_N14Holder_Vec_Int(Holder_Vec_Int* v) {
    rt_vec_release(&v->value); 
}
#endif

#ifndef VYR_HELPER_vyr_free_N17Holder_Vec_String
#define VYR_HELPER_vyr_free_N17Holder_Vec_String
void vyr_free_N17Holder_Vec_String(Holder_Vec_String* v) {
    rt_vec_release(&v->value); 
}
#endif

#ifndef VYR_HELPER_vyr_copy_N5Shape
#define VYR_HELPER_vyr_copy_N5Shape
/* A variant that gains an owned payload needs a case here and in the matching release and show
   helpers; the default returns the value unchanged. */
Shape vyr_copy_N5Shape(Shape v) {
    switch (v.tag) {
    case TAG_Shape_Named: v.data.Named.f0 = rt_string_copy(v.data.Named.f0); break;
    default: break;
    }
    return v;
}
#endif

#ifndef VYR_HELPER_vyr_show_N5Inner
#define VYR_HELPER_vyr_show_N5Inner
void vyr_show_N5Inner(FILE* f, Inner v) {
    fputs("Inner { ", f); fputs("label: ", f); fputc('"', f); fwrite((v.label).data, 1, (size_t)(v.label).length, f); fputc('"', f); fputs(", shape: ", f); vyr_show_N5Shape(f, v.shape); fputs(" }", f); 
}
#endif

#ifndef VYR_HELPER_vyr_free_N5Shape
#define VYR_HELPER_vyr_free_N5Shape
void vyr_free_N5Shape(Shape* v) {
    /* The tag is tested first because f0 is a string only for Named. */
    switch (v->tag) {
    case TAG_Shape_Named: rt_string_release(&v->data.Named.f0); break;
    default: break;
    }
}
#endif

#ifndef VYR_HELPER_vyr_show_N5Shape
#define VYR_HELPER_vyr_show_N5Shape
void vyr_show_N5Shape(FILE* f, Shape v) {
    switch (v.tag) {
    case TAG_Shape_Dot: fputs("Dot", f); break;
    case TAG_Shape_Named: fputs("Named(", f); fputc('"', f); fwrite((v.data.Named.f0).data, 1, (size_t)(v.data.Named.f0).length, f); fputc('"', f); fputs(")", f); break;
    default: break;
    }
}
#endif


int main(int argc, char** argv) {
    vyr_main();
    return 0;
}
