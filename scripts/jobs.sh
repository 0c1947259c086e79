# shellcheck shell=bash
# Sourced by scripts/test and scripts/play: how many compile jobs the build runs at once.
# JOBS=N in the environment, or -j N / -jN / --jobs N / --jobs=N among the arguments (which wins);
# every core when neither is given. After parse_jobs "$@", $jobs holds the number and $rest the
# other arguments in their order; from a "--" on (kept in $rest) none is taken as a job count.

fail() {
  echo "scripts/$(basename "$0"): $*" >&2
  exit 2
}

parse_jobs() {
  jobs="${JOBS:-}"
  rest=()
  while (($# > 0)); do
    case "$1" in
      -j | --jobs)
        if (($# < 2)) || [[ -z "$2" ]]; then fail "$1 needs a number of jobs, as in $1 2"; fi
        jobs="$2"
        shift 2
        ;;
      -j* | --jobs=*)
        jobs="${1#-j}"
        jobs="${jobs#--jobs=}"
        [[ -n "$jobs" ]] || fail "$1 needs a number of jobs, as in --jobs=2"
        shift
        ;;
      --)
        rest+=("$@")
        break
        ;;
      *)
        rest+=("$1")
        shift
        ;;
    esac
  done
  if [[ -z "$jobs" ]]; then
    jobs=$(nproc)
  elif ! [[ "$jobs" =~ ^[0-9]+$ ]] || ((10#$jobs < 1)); then
    fail "the number of jobs must be a whole number from 1, not \"$jobs\" (JOBS=N or -j N)"
  fi
  jobs=$((10#$jobs))
}
