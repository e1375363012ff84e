# The template units of named instances, made from the units of the single
# import so that their sandbox and address filter never drift apart: each
# line that differs is replaced here, and a replacement that no longer
# finds its line stops the build.
#   cmake -DSOURCE_DIR=contrib/systemd -DOUTPUT_DIR=DIR -P instance-units.cmake
function(replace_line text from to out)
  string(FIND "${text}" "${from}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "instance-units: the unit has no line '${from}'")
  endif()
  string(REPLACE "${from}" "${to}" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(make_template source target)
  file(READ "${SOURCE_DIR}/${source}" text)
  math(EXPR count "${ARGC} - 2")
  set(pairs ${ARGN})
  while(pairs)
    list(POP_FRONT pairs from to)
    replace_line("${text}" "${from}" "${to}" text)
  endwhile()
  file(WRITE "${OUTPUT_DIR}/${target}"
    "# Made from ${source} for the instance %i (an import of its own, see\n"
    "# \"Several databases on one machine\" in README); its settings and\n"
    "# password are in /etc/velkaro/%i/. Not active until you enable it.\n${text}")
endfunction()

set(notice "Documentation=man:velkaro(1)\nOnFailure=velkaro-failure@%n.service")
make_template(velkaro.service velkaro@.service
  "Description=Velkaro import of customer and vehicle master data"
  "Description=Velkaro import of customer and vehicle master data, instance %i"
  "Documentation=man:velkaro(1)" "${notice}"
  "EnvironmentFile=/etc/velkaro/velkaro.env" "EnvironmentFile=/etc/velkaro/%i/velkaro.env"
  "allow-database-server %n /usr/lib/velkaro/velkaro\n"
  "allow-database-server %n /usr/lib/velkaro/velkaro --instance %i\n"
  "ExecStart=/usr/lib/velkaro/velkaro $VELKARO_OPTIONS"
  "ExecStart=/usr/lib/velkaro/velkaro --instance %i $VELKARO_OPTIONS")
make_template(velkaro.timer velkaro@.timer
  "Description=Nightly Velkaro import" "Description=Nightly Velkaro import, instance %i")
make_template(velkaro-check.service velkaro-check@.service
  "Description=Velkaro: age of the last import" "Description=Velkaro: age of the last import, instance %i"
  "EnvironmentFile=/etc/velkaro/check.env" "EnvironmentFile=/etc/velkaro/%i/check.env"
  "allow-database-server %n /usr/lib/velkaro/velkaro\n"
  "allow-database-server %n /usr/lib/velkaro/velkaro --instance %i\n"
  "ExecStart=/usr/lib/velkaro/velkaro --lastimport $VELKARO_CHECK_OPTIONS"
  "ExecStart=/usr/lib/velkaro/velkaro --lastimport $VELKARO_CHECK_OPTIONS --instance %i")
make_template(velkaro-check.timer velkaro-check@.timer
  "Description=Velkaro: daily check of the last import" "Description=Velkaro: daily check of the last import, instance %i")
