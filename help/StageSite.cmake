# Copies the help site's files (FILES, "|"-separated paths relative to SOURCE_DIR) into a fresh folder STAGE.
# file(COPY) keeps the files' times, so the book's creation date stays that of its newest page.
string(REPLACE "|" ";" FILES "${FILES}")
file(REMOVE_RECURSE "${STAGE}")
foreach(f IN LISTS FILES)
  get_filename_component(dir "${f}" DIRECTORY)
  file(COPY "${SOURCE_DIR}/${f}" DESTINATION "${STAGE}/${dir}")
endforeach()
