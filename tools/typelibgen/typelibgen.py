#!/usr/bin/env python3
"""Generates, from a MIDL file with a library block:
  --header     the C++ declarations (interfaces, enumerations) and the IIDs, CLSIDs and LIBID
  --data       the type library's data (comrt/typelib_data.h)
  --dispatch   the dispatch thunks, one per member callable through IDispatch
  --depfile    a make-style list of the IDL files read, for the build
A file is rewritten only when its text changes. Errors are "file:line: message"."""

import argparse
import os
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from tlbgen.emit import Emitter  # noqa: E402
from tlbgen.lexer import IdlError  # noqa: E402
from tlbgen.model import Module  # noqa: E402
from tlbgen.parser import Parser  # noqa: E402
from tlbgen.resolve import Resolver  # noqa: E402


def write_if_changed(path, text):
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except OSError:
        pass
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(tmp, path)


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("idl")
    ap.add_argument("--header")
    ap.add_argument("--data")
    ap.add_argument("--dispatch")
    ap.add_argument("--depfile")
    ap.add_argument("--symbol", default="VmTypeLibResource",
                    help="name of the exported data symbol (default VmTypeLibResource)")
    ap.add_argument("-I", dest="include_dirs", action="append", default=[], help="folder to search for imports")
    args = ap.parse_args(argv)

    module = Module()
    try:
        Parser(module, args.include_dirs).parse_file(args.idl)
        resolver = Resolver(module)
        lib = resolver.run()
        em = Emitter(module, lib, resolver, args.idl, args.symbol,
                     os.path.basename(args.header) if args.header else None)
        outputs = []
        if args.header:
            outputs.append((args.header, em.header()))
        if args.data:
            outputs.append((args.data, em.data()))
        if args.dispatch:
            outputs.append((args.dispatch, em.dispatch()))
    except IdlError as e:
        print(str(e), file=sys.stderr)
        return 1
    for path, text in outputs:
        write_if_changed(path, text)
    if args.depfile:
        target = outputs[0][0] if outputs else args.idl
        deps = " ".join(os.path.abspath(f).replace(" ", "\\ ") for f in module.files)
        write_if_changed(args.depfile, f"{os.path.abspath(target)}: {deps}\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
