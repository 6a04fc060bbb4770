/*
 * Exercises SharedLibrary against the system math library libm.so.6 and against a library name
 * that does not exist. It covers resolving cos and calling it, a missing library that nulls every
 * function asked of it, and a missing function that leaves the library unusable for each later
 * Resolve.
 */
#include "platform/loader/shared_library.h"

#include <gtest/gtest.h>


namespace velmora::loader {
namespace {

TEST(SharedLibraryTest, ResolvesTheFunctionsOfALibraryOpenedByName) {
  SharedLibrary library("libm.so.6");
  double (*cosine)(double) = nullptr;
  library.Resolve("cos", cosine);
  ASSERT_TRUE(library.Usable()) << library.Error();
  ASSERT_NE(cosine, nullptr);
  EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
}

TEST(SharedLibraryTest, AMissingLibraryIsUnusableAndSaysWhich) {
  SharedLibrary library("libvelmora-no-such-library.so.9");
  // Starts non-null so that the test shows Resolve writing null into it.
  int (*function)() = [] { return 1; };
  library.Resolve("anything", function);
  EXPECT_FALSE(library.Usable());
  EXPECT_EQ(function, nullptr);
  EXPECT_NE(library.Error().find("libvelmora-no-such-library.so.9"), std::string::npos) << library.Error();
}

TEST(SharedLibraryTest, AMissingFunctionMakesTheLibraryUnusableAndIsNamed) {
  SharedLibrary library("libm.so.6");
  double (*missing)(double) = nullptr;
  double (*cosine)(double) = nullptr;
  library.Resolve("velmora_no_such_function", missing);
  library.Resolve("cos", cosine);
  EXPECT_FALSE(library.Usable());
  EXPECT_EQ(missing, nullptr);
  EXPECT_EQ(cosine, nullptr);  // an unusable library hands out nothing more
  EXPECT_EQ(library.Error(), "libm.so.6 has no function velmora_no_such_function");
}

}  // namespace
}  // namespace velmora::loader
