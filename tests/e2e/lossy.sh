#!/usr/bin/env bash
# Real screens as a longplay video shows them: enlarged 3x and 4x, to 1080
# lines (7.5x) between black bars, and stretched to 4:3 and 16:9, each by
# nearest-neighbour and by bilinear scaling, coded by H.264 (crf 23, 4:2:0)
# and decoded back. With no flags, the frames give exactly the bare
# display's capture (80 of 80 today: the floor below holds 99 %); every
# other one is refused or counts its doubtful cells on its line: none is
# read wrong silently.
source "$(dirname "$0")/lib.sh"
MOSARO_RIP=${MOSARO_RIP:?set MOSARO_RIP to the mosaro-rip binary}
screens=(acid2 tearing trn-stress palettely mealybug-scy-change age-bg-lcdc
    acid2-win-line-counter mealybug-obj-size-change)
mkdir "$WORK/source"
for i in "${!screens[@]}"; do
    cp "$SCREENS/${screens[$i]}.png" "$(printf '%s/screen%02d.png' "$WORK/source" $((i + 1)))"
    mkdir "$WORK/bare$((i + 1))"
    "$MOSARO_RIP" -C "$WORK/bare$((i + 1))" --bare "$SCREENS/${screens[$i]}.png" >/dev/null
done
# name: the size scaled to, and what is padded around it
declare -A sizes=([3x]=480:432 [4x]=640:576 [1080-pillarbox]=1200:1080 [4:3]=1440:1080 [16:9]=1920:1080)
declare -A pads=([1080-pillarbox]=",pad=1920:1080:360:0:black")
frames=0 exact=0 refused=0 said=0
for name in "${!sizes[@]}"; do
    for flags in neighbor bilinear; do
        video=$WORK/video-${name//:/-}-$flags
        mkdir "$video"
        filter="scale=${sizes[$name]}:flags=$flags${pads[$name]:-}"
        ffmpeg -loglevel error -framerate 2 -i "$WORK/source/screen%02d.png" -vf "$filter" \
            -c:v libx264 -pix_fmt yuv420p -crf 23 "$video/coded.mp4" ||
            fail "ffmpeg could not code $name $flags"
        ffmpeg -loglevel error -i "$video/coded.mp4" "$video/frame%02d.png"
        for i in "${!screens[@]}"; do
            frame=$(printf '%s/frame%02d.png' "$video" $((i + 1)))
            mkdir "$video/rip$i"
            line=$("$MOSARO_RIP" -C "$video/rip$i" "$frame" 2>&1 | head -n 1 || true)
            frames=$((frames + 1))
            if cmp -s "$video/rip$i/mosaro.bin" "$WORK/bare$((i + 1))/mosaro.bin"; then
                exact=$((exact + 1))
            elif [[ $line == *"skipped: "* ]]; then
                refused=$((refused + 1))
            elif [[ $line == *" doubtful cell"* ]]; then
                said=$((said + 1))
            else
                fail "$name $flags, ${screens[$i]}: read wrong, and its line says nothing of it: $line"
            fi
        done
    done
done
((exact * 100 >= frames * 99)) ||
    fail "$exact of $frames frames give the bare display's capture ($refused refused, $said with doubtful cells)"
echo "lossy: $exact of $frames frames exact, $refused refused, $said read with doubtful cells said"
