#!/usr/bin/env bash
# Builds the Debian package from the already built tree into a scratch folder, unpacks it and
# checks what a user would get: the layout, stripped programs without a search path of their
# own, the dependencies, a velmora-cli that runs from the package, and lintian without errors
# or warnings.
# usage: package_test.sh BUILD_DIR VERSION
set -u
source "$(dirname "${BASH_SOURCE[0]}")/../lib.sh"
build=$1 version=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

out=$(cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch" 2>&1)
deb=$scratch/velmora_${version}_amd64.deb
[[ -f $deb ]] || { printf 'FAIL cpack made no %s\n%s\n' "$(basename "$deb")" "$out"; exit 1; }
check "cpack makes $(basename "$deb") ($(stat -c %s "$deb") bytes)" 0

root=$scratch/root
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
dpkg-deb -x "$deb" "$root"
files=(
    usr/bin/velmora
    usr/bin/velmora-cli
    usr/lib/$multiarch/velmora/velmora-photo.so
    usr/share/applications/io.github.velmora.Velmora.desktop
    usr/share/metainfo/io.github.velmora.Velmora.metainfo.xml
    usr/share/icons/hicolor/48x48/apps/velmora.png
    usr/share/icons/hicolor/128x128/apps/velmora.png
    usr/share/icons/hicolor/256x256/apps/velmora.png
    usr/share/icons/hicolor/scalable/apps/velmora.svg
    usr/share/man/man1/velmora.1.gz
    usr/share/man/man1/velmora-cli.1.gz
    usr/share/doc/velmora/copyright
    usr/share/doc/velmora/changelog.gz
)
for f in "${files[@]}"; do
    [[ -f $root/$f ]]; check "/$f" $?
done
extra=$(cd "$root" && find . -type f | sed 's|^\./||' | sort | comm -23 - <(printf '%s\n' "${files[@]}" | sort))
[[ -z $extra ]]; check "nothing else is packaged" $? "$extra"
for size in 48 128 256; do
    file "$root/usr/share/icons/hicolor/${size}x${size}/apps/velmora.png" | grep -q ", $size x $size,"
    check "the ${size}x${size} icon is $size pixels square" $?
done
# Menus and docks draw the icons over their own background: the note stands on transparency
# (each corner clear), and is the note (its middle opaque).
mkdir -p "$scratch/scalable/apps"
rsvg-convert -w 128 -h 128 "$root/usr/share/icons/hicolor/scalable/apps/velmora.svg" -o "$scratch/scalable/apps/velmora.png"
for icon in "$root"/usr/share/icons/hicolor/*/apps/velmora.png "$scratch/scalable/apps/velmora.png"; do
    alpha=$(convert "$icon" -alpha extract -format '%[fx:p{0,0}] %[fx:p{w-1,0}] %[fx:p{0,h-1}] %[fx:p{w-1,h-1}] %[fx:p{w/2,h/2}]' info:)
    size=$(basename "$(dirname "$(dirname "$icon")")")
    [[ $alpha == "0 0 0 0 1" ]]; check "$size icon: clear corners, opaque note" $? "alpha $alpha"
done

for program in velmora velmora-cli; do
    info=$(file "$root/usr/bin/$program")
    [[ $info == *", stripped"* ]]; check "$program is stripped" $? "$info"
    ! readelf -d "$root/usr/bin/$program" | grep -qE 'RPATH|RUNPATH'
    check "$program has no library search path of its own" $?
done

module=$root/usr/lib/$multiarch/velmora/velmora-photo.so
info=$(file "$module")
[[ $info == *"shared object"*", stripped"* ]]; check "the photo module is a stripped shared object" $? "$info"
# The window maps the image libraries only when it loads its first photo, from the module.
needed=$(readelf -d "$root/usr/bin/velmora")
! grep -qE 'libtiff|libjpeg' <<<"$needed"; check "velmora itself links no image library" $? "$needed"
readelf -d "$module" | grep -q 'libtiff'; check "the photo module links libtiff" $?

depends=$(dpkg-deb -f "$deb" Depends)
for package in fonts-liberation libqt6core6 libqt6gui6 libqt6widgets6 libjpeg62-turbo libtiff6 liblcms2-2; do
    grep -qE "(^|, )$package( |,|$)" <<<"$depends"; check "depends on $package" $? "$depends"
done
! grep -q 'qt6-image-formats-plugins' <<<"$depends"; check "no Qt image plugins needed" $? "$depends"
[[ $(dpkg-deb -f "$deb" Version) == "$version" ]]; check "version $version" $?

nl=$'\n'
want="Размер печатаемого снимка: 17 см x 13 см${nl}Точнее: 17.3397333333333 см x 13.0048 см${nl}Размер снимка при dpi 600 составит: 8 см x 6 см${nl}  Мегапиксели: 3.145728"
got=$(LC_ALL=C.UTF-8 "$root/usr/bin/velmora-cli" 300 2048 1536 2>&1)
[[ $got == "$want" ]]; check "the packaged velmora-cli 300 2048 1536" $? "$got"
got=$("$root/usr/bin/velmora-cli" --version 2>&1)
[[ $got == "velmora-cli $version" ]]; check "the packaged velmora-cli --version" $? "$got"

# The installed window finds its photo module and loads a photo with it.
out=$(xvfb-run -a -s "-screen 0 1280x1024x24" /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/../window/real_window_test.py" \
      "$root/usr/bin/velmora" --photo-only 2>&1)
check "the packaged velmora loads a photo through its module" $? "$out"

report=$(lintian --allow-root "$deb" 2>&1)
! grep -qE '^[EW]: ' <<<"$report"; check "lintian: no errors, no warnings" $? "$report"

summary
