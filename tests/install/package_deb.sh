#!/usr/bin/env bash
# Builds the Debian package of the build folder with cpack and checks it: the programs, the component in its
# library folder, the manual pages and the copyright file are in it; its dependencies come from
# dpkg-shlibdeps (Qt and the C library among them); lintian reports no error (its warnings are listed).
#
# usage: package_deb.sh BUILD_DIR      Q7400_PACKAGE_OUT=DIR keeps the package there
set -uo pipefail
build=$1
work=$(mktemp -d -t q7400-package.XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

"${Q7400_CPACK:-cpack}" -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.out" 2>&1 || {
    cat "$work/cpack.out"
    fail "cpack"
}
deb=$(ls "$work"/*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || fail "no package: $(cat "$work/cpack.out")"
echo "package: $(basename "$deb") ($(du -k "$deb" | cut -f1) KiB)"

dpkg-deb -I "$deb" >"$work/info" || fail "dpkg-deb -I"
dpkg-deb -c "$deb" >"$work/contents" || fail "dpkg-deb -c"
depends=$(sed -n 's/^ Depends: //p' "$work/info")
echo "Depends: $depends"
for d in libc6 libqt6core6 libqt6widgets6 libqt6serialport6 libsqlite3-0 libstdc++6; do
    [[ $depends == *"$d "* || $depends == *"$d" || $depends == *"$d,"* ]] || fail "Depends lacks $d"
done
for f in ./usr/bin/q7400 ./usr/bin/q7400-sim ./usr/bin/q7400-synop ./usr/bin/q7400-messages \
    ./usr/share/man/man1/q7400.1.gz ./usr/share/man/man1/q7400-sim.1.gz ./usr/share/man/man1/q7400-synop.1.gz \
    ./usr/share/man/man1/q7400-messages.1.gz ./usr/share/doc/q7400/copyright \
    ./usr/share/applications/q7400.desktop; do
    grep -q " $f\$" "$work/contents" || fail "$f not in the package"
done
grep -Eq ' \./usr/lib/([^/]+/)?q7400/libnimbrelctl\.so$' "$work/contents" || fail "component not in the package"
grep -E '^ (Package|Version|Architecture|Maintainer|Section|Priority):' "$work/info"

lintian --fail-on error --tag-display-limit 0 "$deb" >"$work/lintian.out" 2>&1
status=$?
grep -v "running with root privileges" "$work/lintian.out"
[ "$status" -eq 0 ] || fail "lintian reports errors"
echo "lintian: no error"
if [ -n "${Q7400_PACKAGE_OUT:-}" ]; then
    mkdir -p "$Q7400_PACKAGE_OUT" && cp "$deb" "$Q7400_PACKAGE_OUT/"
fi
