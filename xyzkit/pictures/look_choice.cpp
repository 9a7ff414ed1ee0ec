/*
 * Copies the choice into a request, leaving the style to the data unless one was chosen.
 */
#include "pictures/look_choice.hpp"

void request_looks(const look_choice &choice, scene_request &request)
{
  request.style = choice.style;
  request.style_by_data = !choice.style_chosen;
  request.colours_chosen = choice.colours_chosen;
  request.colours = choice.colours;
  request.columns = choice.columns;
}
