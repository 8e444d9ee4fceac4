#!/usr/bin/env bash
# Installs the build into a temporary prefix and uses it as an application
# developer would, from the installed files alone: builds the consumer with
# pkg-config and with find_package, registers the installed module with the
# installed vmregsvr, runs both consumers, unregisters. The registry is the
# installed tree's own machine hive (found from the installed libdir, by
# default PREFIX/etc/vantixmeridor) when the build's machine registry folder
# follows the prefix (MACHINE_REGISTRY is relative to libdir), else a
# temporary one (VM_REGISTRY_DIR).
#   install_test.sh BUILD_DIR CONSUMER_SOURCE_DIR CMAKE CXX MACHINE_REGISTRY
set -euo pipefail
build=$1 consumer=$2 cmake=$3 cxx=$4 machine_registry=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "install test: $*" >&2; exit 1; }
# Nothing of the build tree may help the installed files, nor the user's own registry.
unset LD_LIBRARY_PATH
export XDG_CONFIG_HOME=$work/config
prefix=$work/prefix
if [[ $machine_registry == /* ]]; then
  export VM_REGISTRY_DIR=$work/registry
else
  unset VM_REGISTRY_DIR
fi

"$cmake" --install "$build" --prefix "$prefix" >/dev/null
pc=$(find "$prefix" -name vantixmeridor.pc | head -1)
[ -n "$pc" ] || fail "no vantixmeridor.pc installed"
export PKG_CONFIG_PATH=$(dirname "$pc")

# pkg-config
libdir=$(pkg-config --variable=libdir vantixmeridor)
# shellcheck disable=SC2046
"$cxx" -std=c++20 -Wall -Wextra -Werror "$consumer/consumer.cpp" -o "$work/consumer-pkg-config" \
  $(pkg-config --cflags --libs vantixmeridor) "-Wl,-rpath,$libdir"
module=$(realpath "$(pkg-config --variable=module vantixmeridor)")
if [ -n "${VM_REGISTRY_DIR:-}" ]; then
  machine_hive=$VM_REGISTRY_DIR/HKEY_LOCAL_MACHINE.reg
else
  machine_hive=$(realpath -m "$libdir/$machine_registry")/HKEY_LOCAL_MACHINE.reg
  case $machine_hive in "$(realpath -m "$prefix")"/*) ;; *) fail "the machine hive $machine_hive is outside $prefix" ;; esac
fi

# find_package
"$cmake" -S "$consumer" -B "$work/consumer-cmake" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
"$cmake" --build "$work/consumer-cmake" >/dev/null
[ "$(realpath "$(cat "$work/consumer-cmake/module_path.txt")")" = "$module" ] ||
  fail "VantixMeridor_MODULE is not $module"

regsvr=$prefix/bin/vmregsvr
out=$("$regsvr" "$module") || fail "vmregsvr did not register $module"
[ "$out" = "vmregsvr: registered $module" ] || fail "vmregsvr said: $out"
grep -qF "$(basename "$module")" "$machine_hive" 2>/dev/null || fail "the registration is not in $machine_hive"
for program in "$work/consumer-pkg-config" "$work/consumer-cmake/consumer"; do
  echo "== $(basename "$program")"
  "$program" || fail "$program failed"
done

# The installed demo CMS, started as a user would from a script (standard
# input at /dev/null, stopped by a signal): the consumer logs on to it.
mkfifo "$work/vmdemocms.out"
"$prefix/bin/vmdemocms" </dev/null >"$work/vmdemocms.out" &
demo_pid=$!
trap 'kill "$demo_pid" 2>/dev/null || true; wait "$demo_pid" 2>/dev/null || true; rm -rf "$work"' EXIT
exec {demo_out}<"$work/vmdemocms.out"
read -r -t 60 _ cms <&"$demo_out" || fail "vmdemocms printed no address"
echo "== consumer-pkg-config $cms"
"$work/consumer-pkg-config" "$cms" || fail "the logon to the installed vmdemocms failed"
kill "$demo_pid"
wait "$demo_pid" || fail "vmdemocms did not end cleanly on SIGTERM"
help=$("$prefix/bin/vmdemocms" --help) || fail "vmdemocms --help failed"
[[ $help == *CInfoDirectory* ]] || fail "vmdemocms --help does not name the registry value"

"$regsvr" -u -s "$module" || fail "vmregsvr did not unregister $module"
if "$work/consumer-pkg-config" >/dev/null; then fail "the class is still registered"; fi
grep -qF "$(basename "$module")" "$machine_hive" 2>/dev/null && fail "the registration is still in $machine_hive"
echo "install test: installed, built twice, registered in $machine_hive, called, unregistered"
