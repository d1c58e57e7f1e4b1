// Compiles the test programs' shared precompiled header once; the test programs reuse it.
namespace tolvik_test_headers {
int headersOnce() { return 0; }
}  // namespace tolvik_test_headers
