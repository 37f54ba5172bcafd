#!/usr/bin/env bash
# The desktop entry and the AppStream metadata: both validators are silent, the entry opens a
# file, and both name the MIME type of every extension the photo loader reads and no type whose
# files it cannot open.
# usage: desktop_files_test.sh DESKTOP_FILE METAINFO_FILE VERSION
set -u
source "$(dirname "${BASH_SOURCE[0]}")/../lib.sh"
desktop=$1 metainfo=$2 version=$3

out=$(desktop-file-validate "$desktop" 2>&1)
[[ -z $out ]]; check "desktop-file-validate says nothing" $? "$out"

out=$(appstreamcli validate --no-net "$metainfo" 2>&1)
code=$?
! grep -qE '^[EWI]:' <<<"$out" && [[ $code == 0 ]]; check "appstreamcli validate --no-net is clean" $? "$out"

grep -qx 'Exec=velmora %f' "$desktop"; check "the entry hands the program one file" $?

id=$(basename "$metainfo" .metainfo.xml)
grep -qF "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" &&
    [[ $(basename "$desktop") == "$id.desktop" ]]
check "metainfo id, launchable and desktop file name agree ($id)" $?
grep -qF "<id>$id</id>" "$metainfo"; check "metainfo id is the file's name" $?
grep -qF "<release version=\"$version\"" "$metainfo"; check "metainfo names release $version" $?
for binary in velmora velmora-cli; do
    grep -qF "<binary>$binary</binary>" "$metainfo"; check "metainfo provides $binary" $?
done

desktop_types=$(sed -n 's/^MimeType=//p' "$desktop" | tr ';' '\n' | sed '/^$/d' | sort)
meta_types=$(sed -n 's:.*<mediatype>\(.*\)</mediatype>.*:\1:p' "$metainfo" | sort)
[[ $desktop_types == "$meta_types" ]]
check "metainfo lists the entry's MIME types" $? "$(diff <(echo "$desktop_types") <(echo "$meta_types"))"

# The loader's extensions (it trusts them whatever the contents).
extensions=(bmp xpm png pbm pgm ppm ico icns cur jpeg jpg jpe jfif tif tiff gif)
globs=/usr/share/mime/globs2
for ext in "${extensions[@]}"; do
    type=$(awk -F: -v g="*.$ext" '$3 == g { print $2; exit }' "$globs")
    [[ -z $type ]] && continue # jfif: shared-mime-info knows such files by their contents only
    grep -qx "$type" <<<"$desktop_types"; check ".$ext files ($type) offer Velmora" $?
done
for type in $desktop_types; do
    readable=1
    for glob in $(awk -F: -v t="$type" '$2 == t { print $3 }' "$globs"); do
        for ext in "${extensions[@]}"; do
            [[ $glob == "*.$ext" ]] && readable=0
        done
    done
    check "$type names a file the loader opens" $readable
done

summary
