// A loadable module without the activation entry points.
extern "C" __attribute__((visibility("default"))) int SomethingElse() { return 42; }
