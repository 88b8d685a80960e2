#pragma once
// Coroutine support in one place: the standard header where the compiler implements it,
// the experimental one on older clang/libc++ (the browser build's toolchain).
#if defined(__cpp_impl_coroutine) && __has_include(<coroutine>)
#include <coroutine>
namespace pr::coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace pr::coro
#else
#include <experimental/coroutine>
namespace pr::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace pr::coro
#endif
