# The lines of words the capture service's index holds, for the whole-program tests of text selection
# (sourced by tests/e2e/*.sh; sqlite3). INDEX is a store's .qnview-index.sqlite.

# Runs the query $2 on the index $1, read-only; columns apart by tabs.
index_lines() {
    sqlite3 -readonly -separator '	' "$1" "$2"
}

# The box "x0 y0 x1 y1" of the first line of three words or more of the index $1 that lies below y $2 and
# above y $3 (clear of whatever the viewer lays over the picture there); nothing when there is none.
line_box() {
    index_lines "$1" "SELECT x0, y0, x1, y1 FROM lines WHERE y0 > $2 AND y1 < $3 AND x1 - x0 > 60 AND
                      length(trim(text)) - length(replace(trim(text), ' ', '')) >= 2 ORDER BY id LIMIT 1"
}

# The words of the line whose box is $2 $3 $4 $5 in the index $1, one space apart, as a copy gives them.
line_words() {
    index_lines "$1" "SELECT text FROM lines WHERE x0 = $2 AND y0 = $3 AND x1 = $4 AND y1 = $5" | squeeze_spaces
}

# Every line of the index $1, its words one space apart, sorted (a copy of all text gives reading order,
# which the index does not hold).
all_lines_sorted() {
    index_lines "$1" "SELECT text FROM lines" | squeeze_spaces | sort
}

squeeze_spaces() {
    tr -s ' ' | sed 's/^ //; s/ $//'
}
