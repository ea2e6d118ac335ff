/* Writes gradient.heic (96 by 64 pixels) with libheif's HEVC encoder:
 *   cc make_heic.c -o make_heic $(pkg-config --cflags --libs libheif) && ./make_heic */
#include <libheif/heif.h>
#include <string.h>

int main(void)
{
    struct heif_context *context = heif_context_alloc();
    struct heif_encoder *encoder = NULL;
    struct heif_image *image = NULL;
    heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder);
    heif_image_create(96, 64, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
    heif_image_add_plane(image, heif_channel_interleaved, 96, 64, 8);
    int stride = 0;
    uint8_t *plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < 64; ++y)
        memset(plane + y * stride, y * 4, 96 * 3);
    heif_context_encode_image(context, image, encoder, NULL, NULL);
    heif_context_write_to_file(context, "gradient.heic");
    return 0;
}
