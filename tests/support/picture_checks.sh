# Checks on pictures for the whole-program tests (sourced by tests/e2e/*.sh; ImageMagick's identify and compare).

# Whether pictures $1 and $2 show the same: same size, and a root mean square difference under 3 %
# (JPEG at the service's quality against the lossless original).
same_picture() {
    [ "$(identify -format '%wx%h' "$1")" = "$(identify -format '%wx%h' "$2")" ] || return 1
    difference=$(compare -metric RMSE "$1" "$2" null: 2>&1 | sed -n 's/.*(\([0-9.e-]*\)).*/\1/p')
    awk -v d="$difference" 'BEGIN { exit !(d != "" && d < 0.03) }'
}

# A picture that is not one flat colour: a blank screen would match anything blank.
has_detail() {
    awk -v s="$(identify -format '%[fx:standard_deviation]' "$1")" 'BEGIN { exit !(s > 0.02) }'
}

# The number of video frames in file $1, each decoded (ffprobe).
video_frames() {
    ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 "$1"
}
