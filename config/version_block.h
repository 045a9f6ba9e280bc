/* The values of the program's version block. The numbers and the texts name the same release:
   keep them in step when the version changes. */
#define TRESSIVAL_VERSION_NUMBERS 1, 0, 0, 0
#define TRESSIVAL_VERSION_TEXT "1.0.0"
#define TRESSIVAL_COMPANY_NAME "orlimo"
#define TRESSIVAL_PRODUCT_NAME "Tressival"
#define TRESSIVAL_FILE_DESCRIPTION "Tressival"
