#pragma once
// Error numbers and texts of the script language, and the exception that carries a runtime
// error inside the engine (it never leaves the engine's public calls).

#include <cstdint>
#include <string>
#include <string_view>

namespace velmora::script {

namespace error {
// Runtime errors.
inline constexpr int32_t kInvalidCall = 5;
inline constexpr int32_t kOverflow = 6;
inline constexpr int32_t kOutOfMemory = 7;
inline constexpr int32_t kSubscript = 9;
inline constexpr int32_t kArrayFixed = 10;
inline constexpr int32_t kDivisionByZero = 11;
inline constexpr int32_t kTypeMismatch = 13;
inline constexpr int32_t kOutOfStringSpace = 14;
inline constexpr int32_t kOutOfStack = 28;
inline constexpr int32_t kBadFileMode = 54;
inline constexpr int32_t kInternal = 51;
inline constexpr int32_t kBadFileName = 52;
inline constexpr int32_t kFileNotFound = 53;
inline constexpr int32_t kDeviceIo = 57;
inline constexpr int32_t kFileExists = 58;
inline constexpr int32_t kPastEndOfFile = 62;
inline constexpr int32_t kPermissionDenied = 70;
inline constexpr int32_t kPathFileAccess = 75;
inline constexpr int32_t kPathNotFound = 76;
inline constexpr int32_t kObjectNotSet = 91;
inline constexpr int32_t kInvalidUseOfNull = 94;
inline constexpr int32_t kFileAlreadyOpen = 55;
inline constexpr int32_t kObjectRequired = 424;
inline constexpr int32_t kCannotCreateObject = 429;
inline constexpr int32_t kNoSuchMember = 438;
inline constexpr int32_t kArgumentNotOptional = 449;
inline constexpr int32_t kWrongArgumentCount = 450;
inline constexpr int32_t kNotACollection = 451;
inline constexpr int32_t kKeyExists = 457;
inline constexpr int32_t kUndefinedVariable = 500;
inline constexpr int32_t kIllegalAssignment = 501;
inline constexpr int32_t kUnqualifiedReference = 505;
inline constexpr int32_t kClassNotDefined = 506;
inline constexpr int32_t kRegExpSyntax = 5017;
inline constexpr int32_t kRegExpQuantifier = 5018;
inline constexpr int32_t kRegExpBracket = 5019;
inline constexpr int32_t kRegExpParen = 5020;
inline constexpr int32_t kRegExpRange = 5021;
inline constexpr int32_t kElementNotFound = 32811;
// Compilation errors.
inline constexpr int32_t kCompileOutOfMemory = 1001;
inline constexpr int32_t kSyntax = 1002;
inline constexpr int32_t kExpectedColon = 1003;
inline constexpr int32_t kExpectedOpenParen = 1005;
inline constexpr int32_t kExpectedCloseParen = 1006;
inline constexpr int32_t kExpectedCloseBracket = 1007;
inline constexpr int32_t kExpectedIdentifier = 1010;
inline constexpr int32_t kExpectedEquals = 1011;
inline constexpr int32_t kExpectedIf = 1012;
inline constexpr int32_t kExpectedTo = 1013;
inline constexpr int32_t kExpectedEnd = 1014;
inline constexpr int32_t kExpectedFunction = 1015;
inline constexpr int32_t kExpectedSub = 1016;
inline constexpr int32_t kExpectedThen = 1017;
inline constexpr int32_t kExpectedWend = 1018;
inline constexpr int32_t kExpectedLoop = 1019;
inline constexpr int32_t kExpectedNext = 1020;
inline constexpr int32_t kExpectedCase = 1021;
inline constexpr int32_t kExpectedSelect = 1022;
inline constexpr int32_t kExpectedExpression = 1023;
inline constexpr int32_t kExpectedStatement = 1024;
inline constexpr int32_t kExpectedEndOfStatement = 1025;
inline constexpr int32_t kExpectedInteger = 1026;
inline constexpr int32_t kExpectedWhileOrUntil = 1027;
inline constexpr int32_t kExpectedWith = 1029;
inline constexpr int32_t kIdentifierTooLong = 1030;
inline constexpr int32_t kInvalidNumber = 1031;
inline constexpr int32_t kInvalidCharacter = 1032;
inline constexpr int32_t kUnterminatedString = 1033;
inline constexpr int32_t kLoopWithoutDo = 1038;
inline constexpr int32_t kInvalidExit = 1039;
inline constexpr int32_t kInvalidForVariable = 1040;
inline constexpr int32_t kNameRedefined = 1041;
inline constexpr int32_t kExpectedLiteral = 1045;
inline constexpr int32_t kExpectedIn = 1046;
inline constexpr int32_t kExpectedClass = 1047;
inline constexpr int32_t kMustBeInsideClass = 1048;
inline constexpr int32_t kExpectedPropertyKind = 1049;
inline constexpr int32_t kExpectedProperty = 1050;
inline constexpr int32_t kMultipleDefaults = 1052;
inline constexpr int32_t kInitializeHasNoArguments = 1053;
inline constexpr int32_t kPropertyNeedsArgument = 1054;
inline constexpr int32_t kUnexpectedNext = 1055;
inline constexpr int32_t kDefaultOnlyOnProcedures = 1056;
inline constexpr int32_t kDefaultMustBePublic = 1057;
inline constexpr int32_t kDefaultOnlyOnPropertyGet = 1058;

// Not errors of the language: the engine stops a script that used up its step budget or that
// the host interrupted. Scripts cannot trap these (HRESULT E_ABORT).
inline constexpr int32_t kAborted = static_cast<int32_t>(0x80004004u);
// The description of such an abort when the service stops under a running script.
inline constexpr char kStoppedByServiceText[] = "The script was stopped: the service is stopping";
}  // namespace error

inline constexpr std::string_view kRuntimeErrorSource = "VBScript runtime error";
inline constexpr std::string_view kCompileErrorSource = "VBScript compilation error";

// The standard text of an error number; "Unknown runtime error" for numbers without one.
std::string ErrorText(int32_t number);
// The status code reported with an error: 0x800A0000 plus the number for the language's own
// numbers (1 to 65535); other numbers are status codes already.
uint32_t ErrorScode(int32_t number);

// A runtime error on its way to the statement that handles it (On Error Resume Next) or to the
// host. Position fields are filled in by the statement that was running.
struct RuntimeError {
  int32_t number = 0;
  std::string description;
  std::string source;
  bool trappable = true;  // false for the engine's aborts
  bool positioned = false;
  uint32_t line = 0;
  uint32_t column = 0;
};

// Throws a RuntimeError with the number's standard text, or with `detail` appended as
// "text: 'detail'" (the form the language uses for the name involved).
[[noreturn]] void Raise(int32_t number, std::string_view detail = {});

}  // namespace velmora::script
