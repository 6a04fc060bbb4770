// The one source of the targets that build the shared precompiled headers (cmake/Velmora.cmake).
int main() { return 0; }
