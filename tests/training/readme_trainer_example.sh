#!/bin/sh
# The README's example of a training run without the interface, run as it is
# written there, from the repository's folder, with DIR an absolute folder
# three levels below WORKDIR: export, a short run of our trainer, and the
# net's outputs under the weights it wrote; its weights file goes to WORKDIR,
# not into the repository.
# Usage: readme_trainer_example.sh REPOSITORY VELKIN_TOOL WORKDIR
set -eu
repository=$1 tool=$2 work=$3
rm -rf "$work"
mkdir -p "$work/one/two"
cat > "$work/scored.epd" <<'EOF'
r7/5k2/8/3p4/3P4/8/4K3/R7 w - - 0 1 "0.500";
8/5k2/8/3p4/3P4/8/4K3/R7 w - - 0 1 "1.000";
r7/5k2/8/3p4/3P4/8/4K3/8 b - - 0 1 "0.000";
8/2k5/1p6/8/8/6P1/4K3/3R4 b - - 0 1 "0.900";
3r4/8/2k5/8/1P6/8/4K1p1/8 w - - 0 1 "0.200";
8/8/1k6/pr6/8/P7/1K6/R7 w - - 0 1 "0.500";
EOF
printf '%s\n' "r7/5k2/8/3p4/3P4/8/4K3/R7 w - - 0 1" "8/8/1k6/pr6/8/P7/1K6/R7 w - - 0 1" > "$work/fens.txt"

# The sh block of the section, with its placeholders filled in.
example=$(sed -n '/^### Training the networks/,/^### /p' "$repository/README.md" | sed -n '/^```sh$/,/^```$/p' |
    sed -e '/^```/d' -e "s|build/native/velkin-tool|$tool|" -e "s|DIR|$work/one/two/DIR|g" \
        -e "s|scored.epd|$work/scored.epd|" -e "s|fens.txt|$work/fens.txt|" -e "s|OUT.nwt|$work/OUT.nwt|")
[ -n "$example" ] || { echo "no example in the README's section" >&2; exit 1; }
printf '%s\n' "$example"
cd "$repository"
outputs=$(sh -eu -c "$example")
printf '%s\n' "$outputs"
# One output for each position.
[ "$(printf '%s\n' "$outputs" | grep -cE '^-?[0-9]+$')" -eq 2 ]
