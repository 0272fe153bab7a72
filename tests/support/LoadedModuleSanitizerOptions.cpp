// For the suites that load the plug-in's modules, when built with
// AddressSanitizer: clang 14's runtime misreads the size of a loaded
// module's thread-local block, which the C library (2.34 and later)
// allocates with malloc, and LeakSanitizer then crashes at exit while
// scanning that block, or not, as the heap happens to lie. The modules'
// thread-local blocks hold nothing that keeps memory alive, so the runtime
// need not follow them.

#if defined(__has_feature)
 #if __has_feature(address_sanitizer)
extern "C" const char* __asan_default_options();

extern "C" const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}
 #endif
#endif
