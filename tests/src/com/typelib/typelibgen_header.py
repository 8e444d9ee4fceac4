"""The generated header carries each member's help string as a comment on the
line before its declaration: in the built VantixMeridorLib.h, and for help
strings that a plain // comment cannot hold."""

import os
import subprocess
import sys
import tempfile

LIB = r"""
import "oaidl.idl";
[uuid(0B8E6F42-7C1D-4E9A-B3F5-2D6A1C8E4F70), version(1.0)]
library L {
  [object, uuid(1F3C5A7E-9B2D-4E6F-8A1C-3E5D7F9B1A2C), dual, helpstring("The thing")]
  interface I : IDispatch {
    [id(1), helpstring("Adds two numbers")] HRESULT Add([in] long a, [in] long b, [out, retval] long* sum);
    [id(2)] HRESULT Plain([in] long a);
    [id(3), propget, helpstring("Read the name")] HRESULT Name([out, retval] BSTR* name);
    [id(3), propput, helpstring("Write the name")] HRESULT Name([in] BSTR name);
    [id(4), helpstring("Ends in a backslash \\")] HRESULT Slash(void);
    [id(5), helpstring("Closes */ a block")] HRESULT Star(void);
  };
};
"""

# (a part of the declaration, the comment line expected right before it; None: no comment)
EXPECTED = [
    ("class I : public IDispatch", "// The thing"),
    (" Add(", "    // Adds two numbers"),
    (" Plain(", None),
    (" get_Name(", "    // Read the name"),
    (" put_Name(", "    // Write the name"),
    (" Slash(", "    /* Ends in a backslash \\ */"),
    (" Star(", "    // Closes */ a block"),
]

LOGON_HELP = ("Logon to the specified CMS or Cluster. Clustername starts with '@'. Use InstalledAuthProgIds for "
              "possible values on authentication")


def line_before(lines, part):
    for i, line in enumerate(lines):
        if part in line:
            return lines[i - 1] if i else ""
    return "<no declaration with " + part + ">"


def main():
    generator, built_header = sys.argv[1], sys.argv[2]
    failures = []
    with open(built_header, encoding="utf-8") as f:
        lines = f.read().splitlines()
    before = line_before(lines, " Logon(/* [in] */ BSTR UserName")
    if before.strip() != "// " + LOGON_HELP:
        failures.append(f"{built_header}: before Logon: '{before}'")

    with tempfile.TemporaryDirectory() as tmp:
        idl = os.path.join(tmp, "l.idl")
        with open(idl, "w") as f:
            f.write(LIB)
        out = os.path.join(tmp, "l.h")
        proc = subprocess.run([sys.executable, generator, idl, "--header", out], capture_output=True, text=True)
        if proc.returncode != 0:
            failures.append(f"generator failed: {proc.stderr.strip()}")
        else:
            with open(out, encoding="utf-8") as f:
                lines = f.read().splitlines()
            for part, comment in EXPECTED:
                got = line_before(lines, part)
                if comment is None:
                    if got.strip().startswith(("//", "/*")):
                        failures.append(f"{part}: unexpected comment '{got}'")
                elif got != comment:
                    failures.append(f"{part}: expected '{comment}', got '{got}'")
            # the header still compiles as C++ where comments are concerned: no line ends in a backslash
            for line in lines:
                if line.endswith("\\"):
                    failures.append(f"a line ends in a backslash: '{line}'")
    for f in failures:
        print(f)
    print("ok" if not failures else f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
