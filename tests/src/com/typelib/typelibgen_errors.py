"""typelibgen refuses what it does not know with "file:line: message"."""

import os
import subprocess
import sys
import tempfile

GOOD_LIB = """
[uuid(0B8E6F42-7C1D-4E9A-B3F5-2D6A1C8E4F70), version(1.0)]
library L {
%s
};
"""

CASES = [
    # (idl text, line, part of the message)
    ('import "missing.idl";\n' + GOOD_LIB % "", 1, "cannot find imported file"),
    ("#include <x.h>\n", 1, "preprocessor"),
    (GOOD_LIB % "  struct S { long a; };", 4, "unexpected"),
    (GOOD_LIB % "  [object, uuid(1F3C5A7E-9B2D-4E6F-8A1C-3E5D7F9B1A2C), dual, frobnicate]\n"
                "  interface I : IDispatch { };", 4, "attribute 'frobnicate'"),
    (GOOD_LIB % "  [object, uuid(1F3C5A7E-9B2D-4E6F-8A1C-3E5D7F9B1A2C), dual]\n"
                "  interface I : IDispatch {\n    HRESULT M([in] widget w);\n  };", 6, "unknown type 'widget'"),
    (GOOD_LIB % "  interface J;", 4, "never defined"),
    (GOOD_LIB % "  [object, uuid(1F3C5A7E-9B2D-4E6F-8A1C-3E5D7F9B1A2C), dual]\n"
                "  interface I : IDispatch {\n    [id(1)] HRESULT A();\n    [id(1)] HRESULT B();\n  };",
     7, "already used"),
    (GOOD_LIB % "  [object, uuid(1F3C5A7E-9B2D-4E6F-8A1C-3E5D7F9B1A2C), dual]\n"
                "  interface I : IDispatch {\n    [id(1)] HRESULT A([out, retval] long* a, [in] long b);\n  };",
     6, "must be the last"),
    (GOOD_LIB % "  [uuid(zzzz)] coclass C { interface IDispatch; };", 4, "malformed uuid"),
    (GOOD_LIB % "  typedef enum E { a = 0x100000000 } E;", 4, "32 bits"),
    (GOOD_LIB % "  [object, uuid(1F3C5A7E-9B2D-4E6F-8A1C-3E5D7F9B1A2C), dual]\n"
                "  interface I : IUnknown { };", 5, "must derive from IDispatch"),
    # a property get needs a last parameter its value goes to: [in] alone is none
    (GOOD_LIB % "  [object, uuid(1F3C5A7E-9B2D-4E6F-8A1C-3E5D7F9B1A2C), dual]\n"
                "  interface I : IDispatch {\n    [id(1), propget] HRESULT P([in] long* a);\n  };",
     6, "needs a last parameter that takes its value"),
    (GOOD_LIB % "  [object, uuid(1F3C5A7E-9B2D-4E6F-8A1C-3E5D7F9B1A2C), dual]\n"
                "  interface I : IDispatch {\n    [id(1), propget] HRESULT P(long a);\n  };",
     6, "needs a last parameter that takes its value"),
]


def main():
    generator = sys.argv[1]
    failures = 0
    with tempfile.TemporaryDirectory() as tmp:
        for n, (text, line, message) in enumerate(CASES):
            path = os.path.join(tmp, f"case{n}.idl")
            with open(path, "w") as f:
                f.write(text)
            out = os.path.join(tmp, "out.h")
            proc = subprocess.run([sys.executable, generator, path, "--header", out], capture_output=True, text=True)
            expected = f"{path}:{line}: "
            err = proc.stderr.strip()
            if proc.returncode == 0 or not err.startswith(expected) or message not in err:
                print(f"case {n}: expected '{expected}...{message}', got rc={proc.returncode} '{err}'")
                failures += 1
            if os.path.exists(out):
                print(f"case {n}: output written despite the error")
                failures += 1
    print(f"{len(CASES) - failures}/{len(CASES)} cases passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
