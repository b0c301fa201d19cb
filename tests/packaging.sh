#!/usr/bin/env bash
# The Debian package as CPack makes it from the build tree: it holds both
# programs, the desktop entry, the icons, the metainfo and the manual pages;
# unpacked into a scratch root, mosaro-rip runs from there; the entry and the
# metainfo validate, both manual pages render without warnings, and lintian
# finds no error and no warning.
set -euo pipefail
build=${1:?usage: packaging.sh BUILD_DIR}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack -G DEB -B "$work" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1 ||
    fail "cpack: $(tail -n 5 "$work/cpack.log")"
debs=("$work"/mosaro_*_amd64.deb)
[[ -f ${debs[0]} ]] || fail "no mosaro_<version>_amd64.deb: $(ls "$work")"
deb=${debs[0]}

contents=$(dpkg-deb --contents "$deb" | awk '{print $6}')
for path in ./usr/bin/mosaro ./usr/bin/mosaro-rip ./usr/share/applications/mosaro.desktop \
    ./usr/share/icons/hicolor/32x32/apps/mosaro.png ./usr/share/icons/hicolor/256x256/apps/mosaro.png \
    ./usr/share/metainfo/io.github.mosaro.Mosaro.metainfo.xml \
    ./usr/share/man/man1/mosaro.1.gz ./usr/share/man/man1/mosaro-rip.1.gz \
    ./usr/share/doc/mosaro/changelog.gz ./usr/share/doc/mosaro/copyright; do
    grep -qx -- "$path" <<<"$contents" || fail "the package lacks $path"
done
depends=$(dpkg-deb -f "$deb" Depends)
[[ $depends == *libqt6widgets6* && $depends == *libpng16-16* ]] ||
    fail "dependencies not found by shlibdeps: $depends"

root=$work/root
dpkg-deb -x "$deb" "$root"
version=$("$root/usr/bin/mosaro-rip" --version)
[[ $version == "mosaro-rip "* ]] || fail "mosaro-rip --version from the package said: $version"
[[ $(identify -format '%wx%h' "$root/usr/share/icons/hicolor/32x32/apps/mosaro.png") == 32x32 ]] ||
    fail "the 32 x 32 icon is not 32 x 32"

desktop-file-validate "$root/usr/share/applications/mosaro.desktop" >"$work/desktop.log" 2>&1 ||
    fail "desktop-file-validate: $(cat "$work/desktop.log")"
! grep -qiE 'error|warning|hint' "$work/desktop.log" || fail "desktop-file-validate: $(cat "$work/desktop.log")"
appstreamcli validate --no-net "$root/usr/share/metainfo/io.github.mosaro.Mosaro.metainfo.xml" \
    >"$work/appstream.log" 2>&1 || fail "appstreamcli: $(cat "$work/appstream.log")"
for page in mosaro mosaro-rip; do
    MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/$page.1.gz" >"$work/$page.txt" 2>"$work/$page.err" ||
        fail "man -l $page.1 failed: $(cat "$work/$page.err")"
    [[ ! -s "$work/$page.err" ]] || fail "man -l $page.1 warned: $(cat "$work/$page.err")"
    for section in FILES "EXIT STATUS" EXAMPLES; do
        grep -q "^$section" "$work/$page.txt" || fail "$page(1) has no $section section"
    done
done
grep -q "tiles.bin" "$work/mosaro-rip.txt" || fail "mosaro-rip(1) does not name tiles.bin"
# No error and no warning; packaging/lintian-overrides names any tag let
# pass, with its reason. As root lintian says so on its standard error.
lintian --fail-on error,warning --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>"$work/lintian.err" ||
    fail "lintian: $(cat "$work/lintian.log" "$work/lintian.err")"
! grep -qE '^[EW]: ' "$work/lintian.log" || fail "lintian: $(cat "$work/lintian.log")"
echo "packaging: $(basename "$deb"), $(wc -l <<<"$contents") entries"
